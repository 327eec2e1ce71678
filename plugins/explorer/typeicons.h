#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

namespace SIVANO_EXPLORER_NS {

// The icons of the file types a file list shows: the small and the large
// system icon of the first file of each type name, made once and shared by
// every later row of that type.
class TTypeIcons
{
public:
    // The type name of a file of that name, and its type's icon.
    QIcon IconFor(const QString &fileName, QString *typeName);
    void Clear();
    // The type names met so far, in icon order.
    const QStringList &TypeNames() const { return m_names; }

private:
    QStringList m_names;
    QList<QIcon> m_icons;
    QHash<QString, int> m_index;
    // Type names by the text after a name's first dot: looking a type up
    // costs far more than a row, and a listing holds many files of a type.
    QHash<QString, QString> m_bySuffix;
};

} // namespace SIVANO_EXPLORER_NS
