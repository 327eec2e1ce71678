/*
 * Holds a model's horizontal header captions and reads or replaces them by column index. Vertical
 * headers, other roles and columns outside the list are refused.
 */
#include "contract/headercaptions.h"

#include <QAbstractItemModel>

THeaderCaptions::THeaderCaptions(QAbstractItemModel *model, const QStringList &captions)
    : m_model(model)
    , m_captions(captions)
{
}

QVariant THeaderCaptions::Caption(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_captions.size())
        return QVariant();
    return m_captions.at(section);
}

bool THeaderCaptions::SetCaption(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0
        || section >= m_captions.size())
        return false;
    m_captions[section] = value.toString();
    // Signalling only the changed column lets attached views repaint that one header section.
    emit m_model->headerDataChanged(orientation, section, section);
    return true;
}
