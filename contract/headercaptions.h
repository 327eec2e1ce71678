#pragma once

#include <QStringList>
#include <QVariant>

class QAbstractItemModel;

// The captions of a list model's header, which a language file may change:
// the model answers headerData from here and passes setHeaderData on, so
// that the window translator can set them like any view's columns.
class THeaderCaptions
{
public:
    THeaderCaptions(QAbstractItemModel *model, const QStringList &captions);

    // The caption of a column for the display role; null otherwise.
    QVariant Caption(int section, Qt::Orientation orientation, int role) const;
    // A new caption for an existing column: the header repaints. False for
    // another role, orientation or column.
    bool SetCaption(int section, Qt::Orientation orientation, const QVariant &value, int role);

    // Another set of columns; the model resets around it.
    void SetCaptions(const QStringList &captions) { m_captions = captions; }
    int Count() const { return int(m_captions.size()); }

private:
    QAbstractItemModel *m_model;
    QStringList m_captions;
};
