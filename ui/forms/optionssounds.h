#pragma once

#include "ui/forms/optionspage.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The sounds page: the wave file of each of five events, kept in the
// controller's "Sounds" element, and the two sound options.
class TOptionsSoundsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSoundsPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    QTreeWidget *SoundsList() const { return m_list; }

    // The events, in the order of the rows.
    static const QStringList EventKeys;

private slots:
    void SoundsListChange();
    void ClearClick();
    void PreviewClick();
    void BrowseClick();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString rowFile(const QTreeWidgetItem *row) const;

    QTreeWidget *m_list;
    QPushButton *m_clear;
    QPushButton *m_preview;
    QPushButton *m_browse;
};
