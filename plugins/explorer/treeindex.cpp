/*
 * Keeps one hash per parent node, keyed by case-folded text, so finding a child takes one hash
 * lookup per level.
 */
#include "plugins/explorer/treeindex.h"

namespace SIVANO_EXPLORER_NS {

QTreeWidgetItem *TTreeIndex::Child(const QTreeWidgetItem *parent, const QString &text) const
{
    const auto children = m_children.constFind(parent);
    // constFind keeps a lookup from adding an empty entry for an unknown parent.
    return children == m_children.cend() ? nullptr : children->value(text.toCaseFolded());
}

void TTreeIndex::Add(const QTreeWidgetItem *parent, QTreeWidgetItem *child, const QString &text)
{
    // The first node of a text stays the one found.
    QHash<QString, QTreeWidgetItem *> &children = m_children[parent];
    const QString key = text.toCaseFolded();
    if (!children.contains(key))
        children.insert(key, child);
}

} // namespace SIVANO_EXPLORER_NS
