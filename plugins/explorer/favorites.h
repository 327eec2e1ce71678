#pragma once

#include "plugins/explorer/explorerdialog.h"
#include "plugins/explorer/kitnamespace.h"
#include "plugins/explorer/logpass.h"
#include "plugins/explorer/sitekind.h"

#include <QMetaType>

#include <memory>
#include <optional>

class QIcon;
class QTreeWidget;
class QTreeWidgetItem;
class XmlElement;

namespace Ui {
class TfoFavorites;
}

namespace SIVANO_EXPLORER_NS {

// What an address node of the organise dialog holds; category nodes hold
// none. The password is clear text here and scrambled in the file.
struct TNodeData
{
    QString Url;
    qint32 Port = DefaultFtpPort;
    QString Login;
    QString Password;
    QString Host;
};

// Edits the whole favourites tree: categories and addresses, renamed,
// added, removed and moved by drag and drop. LoadFrom fills it; after OK
// SaveTo writes it back whole.
class TfoFavorites : public TExplorerDialog
{
    Q_OBJECT

public:
    explicit TfoFavorites(const TSiteKind &kind, QWidget *owner = nullptr);
    ~TfoFavorites() override;

    void SetGoGlyph(const QIcon &glyph);
    void LoadFrom(const XmlElement *favorites);
    // Replaces the "Favorites" element of root with the tree.
    void SaveTo(XmlElement *root) const;

    QTreeWidget *Tree() const;
    // The node's data; none for a category (or no node).
    static std::optional<TNodeData> NodeData(const QTreeWidgetItem *node);

    void AddCategory();
    void AddAddress();
    void RemoveNode();
    // Moves node as a drop onto target does: onto a category it becomes
    // its last child, onto an address the last child of that address's
    // parent, onto nothing the last top-level node. A node dropped onto
    // itself or into its own subtree stays: false.
    bool MoveNode(QTreeWidgetItem *node, QTreeWidgetItem *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *selectedNode() const;
    QTreeWidgetItem *newNodeParent() const;
    QTreeWidgetItem *addNode(const QString &name, const TNodeData *data);
    void showNode();
    void nameEdited(const QString &text);
    void dataEdited();
    void openAddress();

    std::unique_ptr<Ui::TfoFavorites> ui;
    TSiteKind m_kind;
    bool m_filling = false;
};

} // namespace SIVANO_EXPLORER_NS

Q_DECLARE_METATYPE(SIVANO_EXPLORER_NS::TNodeData)
