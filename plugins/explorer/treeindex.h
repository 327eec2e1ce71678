#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QHash>
#include <QString>

class QTreeWidgetItem;

namespace SIVANO_EXPLORER_NS {

// Finds a folder-tree node among its parent's children by text, ignoring
// letter case, without walking the children: one listing or page can add
// thousands of nodes under one parent. Nodes are only ever added while the
// index is used.
class TTreeIndex
{
public:
    // The child of parent (null: the top level) with that text; null when
    // there is none.
    QTreeWidgetItem *Child(const QTreeWidgetItem *parent, const QString &text) const;
    void Add(const QTreeWidgetItem *parent, QTreeWidgetItem *child, const QString &text);
    void Clear() { m_children.clear(); }

private:
    QHash<const QTreeWidgetItem *, QHash<QString, QTreeWidgetItem *>> m_children;
};

} // namespace SIVANO_EXPLORER_NS
