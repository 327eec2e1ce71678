#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TOptionsSoundsPage;
}

// The sounds page: the wave file of each of five events, kept in the
// controller's "Sounds" element, and the two sound options.
class TOptionsSoundsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSoundsPage(TfoOptions *owner);
    ~TOptionsSoundsPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    QTreeWidget *SoundsList() const;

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

    std::unique_ptr<Ui::TOptionsSoundsPage> ui;
};
