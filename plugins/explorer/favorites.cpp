/*
 * Implements the dialog that organises the favourites tree. LoadFrom turns the "Favorites" element
 * into tree nodes through loadLevel, and SaveTo writes the tree back into a new element through
 * saveLevel. Each address node keeps its data under NodeDataRole as a five-string list; a node
 * without that list is a category, and every method tells the two apart only through NodeData. The
 * selected node drives the edit boxes: showNode fills them, and the edit handlers write the boxes
 * back into that node. Drag and drop on the viewport is caught in eventFilter and carried out by
 * MoveNode, so the view itself never moves items.
 */
#include "plugins/explorer/favorites.h"

#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/favoritesmenu.h"
#include "plugins/explorer/layouts.h"
#include "contract/sivanocore.h"

#include "base/utils.h"
#include "base/xmldocument.h"

#include "ui_favorites.h"

#include <QDropEvent>
#include <QStyle>
#include <QUrl>

namespace SIVANO_EXPLORER_NS {

namespace {

// The role that holds an address node's data. Category nodes leave it unset, and that is how
// NodeData tells a category from an address.
constexpr int NodeDataRole = Qt::UserRole + 1;

// A node's data as a plain string list (see logPassData).
QVariant nodeData(const TNodeData &data)
{
    // The field order is the contract with NodeData, which reads the list back by index 0 to 4.
    // The port is stored as decimal text.
    return QStringList{data.Url, QString::number(data.Port), data.Login, data.Password, data.Host};
}

// Recursively adds every "Item" and "Category" child of element, either under parent or at the top
// level when parent is null. Other elements are skipped. depth starts at 0, so categories nest at
// most MaxFavoriteDepth levels however deep the file goes.
void loadLevel(const XmlElement *element, QTreeWidgetItem *parent, QTreeWidget *tree, bool withPort,
               const QIcon &categoryIcon, const QIcon &itemIcon, int depth)
{
    for (const XmlElement *child : element->children()) {
        const bool item = child->name() == QLatin1String("Item");
        // A category at the depth limit is skipped like an unknown element, so its whole subtree
        // is dropped, not just its node.
        const bool category = child->name() == QLatin1String("Category") && depth < MaxFavoriteDepth;
        if (!item && !category)
            continue;
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, child->attribute(QStringLiteral("Name")));
        if (category) {
            node->setIcon(0, categoryIcon);
            loadLevel(child, node, tree, withPort, categoryIcon, itemIcon, depth + 1);
            continue;
        }
        node->setIcon(0, itemIcon);
        // Unscrambles the password, and reads "Port" only for kinds with a port. Items of other
        // kinds keep the TLogPass port.
        const TLogPass pass = favoriteLogPass(child, withPort);
        TNodeData data;
        data.Url = child->attribute(QStringLiteral("Url"));
        data.Port = pass.Port;
        data.Login = pass.Login;
        data.Password = pass.Password;
        data.Host = pass.Host;
        node->setData(0, NodeDataRole, nodeData(data));
    }
}

// childAt hides whether the level is the tree's top level or an item's children, so one function
// serves both. Categories recurse into a new "Category" element. Addresses become "Item" elements
// with the password scrambled, and "Port" is written only when withPort is set.
void saveLevel(int count, const std::function<const QTreeWidgetItem *(int)> &childAt, XmlElement *element,
               bool withPort)
{
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem *node = childAt(i);
        // Any node without a valid five-string list is written as a category, including one whose
        // stored data is malformed.
        const std::optional<TNodeData> data = TfoFavorites::NodeData(node);
        if (!data) {
            XmlElement *category = element->addChild(QStringLiteral("Category"));
            category->setAttribute(QStringLiteral("Name"), node->text(0));
            saveLevel(node->childCount(), [node](int index) { return node->child(index); }, category, withPort);
            continue;
        }
        XmlElement *item = element->addChild(QStringLiteral("Item"));
        item->setAttribute(QStringLiteral("Name"), node->text(0));
        item->setAttribute(QStringLiteral("Url"), data->Url);
        item->setAttribute(QStringLiteral("Login"), data->Login);
        item->setAttribute(QStringLiteral("Password"), TSUtils::Scramble(data->Password));
        item->setAttribute(QStringLiteral("Host"), data->Host);
        if (withPort)
            item->setIntAttribute(QStringLiteral("Port"), data->Port);
    }
}

// True when ancestor is node itself or one of its parents; the walk stops at a top-level node,
// whose parent is null. MoveNode uses this to refuse a drop into the moved node's own subtree.
bool isWithin(const QTreeWidgetItem *node, const QTreeWidgetItem *ancestor)
{
    for (const QTreeWidgetItem *each = node; each; each = each->parent()) {
        if (each == ancestor)
            return true;
    }
    return false;
}

} // namespace

TfoFavorites::TfoFavorites(const TSiteKind &kind, QWidget *owner)
    : TExplorerDialog(QStringLiteral("Explorer_Favorites"), owner)
    , ui(std::make_unique<Ui::TfoFavorites>())
    , m_kind(kind)
{
    ui->setupUi(this);
    // Kinds without a port hide the port label and box. The port is then also left out of both
    // editing and saving.
    ui->lblPort->setVisible(kind.HasPort);
    ui->sePort->setVisible(kind.HasPort);
    // Disabled boxes show the button face, as the buttons beside them do.
    for (QWidget *box : {static_cast<QWidget *>(ui->edName), static_cast<QWidget *>(ui->edUrl),
                         static_cast<QWidget *>(ui->sePort), static_cast<QWidget *>(ui->edLogin),
                         static_cast<QWidget *>(ui->edPassword)}) {
        QPalette colours = box->palette();
        colours.setColor(QPalette::Disabled, QPalette::Base, colours.color(QPalette::Active, QPalette::Button));
        box->setPalette(colours);
    }
    // Drag and drop events reach the viewport, not the tree widget, so the filter has to sit on
    // the viewport.
    ui->tvFavorites->viewport()->installEventFilter(this);

    connect(ui->tvFavorites, &QTreeWidget::itemSelectionChanged, this, guard([this] { showNode(); }));
    connect(ui->edName, &QLineEdit::textEdited, this, guard([this](const QString &text) { nameEdited(text); }));
    connect(ui->edUrl, &QLineEdit::textEdited, this, guard([this] { dataEdited(); }));
    connect(ui->edLogin, &QLineEdit::textEdited, this, guard([this] { dataEdited(); }));
    connect(ui->edPassword, &QLineEdit::textEdited, this, guard([this] { dataEdited(); }));
    // Unlike textEdited, valueChanged also fires when showNode sets the value. dataEdited relies
    // on m_filling to ignore that case.
    connect(ui->sePort, &QSpinBox::valueChanged, this, guard([this] { dataEdited(); }));
    // textChanged also fires on the setText in showNode, so the go button follows the selection as
    // well as typing.
    connect(ui->edUrl, &QLineEdit::textChanged, this,
            [this](const QString &text) { ui->btnGo->setEnabled(!text.trimmed().isEmpty()); });
    connect(ui->btnGo, &QToolButton::clicked, this, guard([this] { openAddress(); }));
    connect(ui->btnAddCategory, &QPushButton::clicked, this, guard([this] { AddCategory(); }));
    connect(ui->btnAddUrl, &QPushButton::clicked, this, guard([this] { AddAddress(); }));
    connect(ui->btnRemove, &QPushButton::clicked, this, guard([this] { RemoveNode(); }));
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // No textChanged has fired yet while the URL box is still empty, so the button is disabled
    // here explicitly.
    ui->btnGo->setEnabled(false);
    showNode();
}

TfoFavorites::~TfoFavorites() = default;

QTreeWidget *TfoFavorites::Tree() const
{
    return ui->tvFavorites;
}

void TfoFavorites::SetGoGlyph(const QIcon &glyph)
{
    ui->btnGo->setIcon(glyph);
}

// Returns data only when the role holds a QStringList of exactly five strings. No node, a
// category, or any other stored value gives nullopt.
std::optional<TNodeData> TfoFavorites::NodeData(const QTreeWidgetItem *node)
{
    if (!node)
        return std::nullopt;
    const QVariant data = node->data(0, NodeDataRole);
    const QStringList fields = data.toStringList();
    if (data.userType() != QMetaType::QStringList || fields.size() != 5)
        return std::nullopt;
    return TNodeData{fields.at(0), readPort(fields.at(1)), fields.at(2), fields.at(3), fields.at(4)};
}

void TfoFavorites::LoadFrom(const XmlElement *favorites)
{
    // Clearing first makes a repeated load replace the tree rather than add to it. A null element
    // leaves the tree empty.
    ui->tvFavorites->clear();
    if (favorites) {
        loadLevel(favorites, nullptr, ui->tvFavorites, m_kind.HasPort, style()->standardIcon(QStyle::SP_DirIcon),
                  style()->standardIcon(QStyle::SP_FileLinkIcon), 0);
    }
    ui->tvFavorites->expandAll();
    // clear drops the selection, so the boxes are refreshed to match.
    showNode();
}

void TfoFavorites::SaveTo(XmlElement *root) const
{
    // With no root nothing is written.
    if (!root)
        return;
    XmlElement *favorites = replaceChild(root, QStringLiteral("Favorites"));
    QTreeWidget *tree = ui->tvFavorites;
    saveLevel(tree->topLevelItemCount(), [tree](int index) { return tree->topLevelItem(index); }, favorites,
              m_kind.HasPort);
}

QTreeWidgetItem *TfoFavorites::selectedNode() const
{
    // Returns the first selected item, or null when nothing is selected.
    return ui->tvFavorites->selectedItems().value(0);
}

// New nodes go inside a selected category, or beside a selected address (in its parent, which is
// null at the top level). With nothing selected they go at the top level.
QTreeWidgetItem *TfoFavorites::newNodeParent() const
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return nullptr;
    return NodeData(node) ? node->parent() : node;
}

// A null data pointer makes a category. Selecting the new node fires itemSelectionChanged, and
// through that showNode shows it in the boxes.
QTreeWidgetItem *TfoFavorites::addNode(const QString &name, const TNodeData *data)
{
    QTreeWidgetItem *parent = newNodeParent();
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->tvFavorites);
    node->setText(0, name);
    node->setIcon(0, style()->standardIcon(data ? QStyle::SP_FileLinkIcon : QStyle::SP_DirIcon));
    if (data)
        node->setData(0, NodeDataRole, nodeData(*data));
    if (parent)
        parent->setExpanded(true);
    ui->tvFavorites->setCurrentItem(node);
    node->setSelected(true);
    return node;
}

void TfoFavorites::AddCategory()
{
    const TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    // Without a plugin instance the English default names are used.
    addNode(plugin ? plugin->Text(QStringLiteral("NewCat")) : QStringLiteral("New Category"), nullptr);
}

void TfoFavorites::AddAddress()
{
    const TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    TNodeData data;
    // A new address starts at the kind's default address; its other fields keep their TNodeData
    // defaults.
    data.Url = m_kind.DefaultAddress;
    addNode(plugin ? plugin->Text(QStringLiteral("NewUrl")) : QStringLiteral("New URL"), &data);
}

void TfoFavorites::RemoveNode()
{
    // Deleting an item removes it and its children from the tree; with no selection this deletes
    // null and does nothing.
    delete selectedNode();
    showNode();
}

// Example: dragging category A onto B, a child of A, gives isWithin(B, A) true and returns false,
// so A stays where it is. With a null target the node goes to the top level.
bool TfoFavorites::MoveNode(QTreeWidgetItem *node, QTreeWidgetItem *target)
{
    if (!node || (target && isWithin(target, node)))
        return false;
    QTreeWidgetItem *parent = nullptr;
    if (target)
        parent = NodeData(target) ? target->parent() : target;
    QTreeWidget *tree = ui->tvFavorites;
    // The node is taken out of the tree and put back, so its expanded state is read first and set
    // again afterwards.
    const bool expanded = node->isExpanded();
    // A top-level node has no parent to remove it from, so it is taken out through its top-level
    // index instead.
    if (QTreeWidgetItem *old = node->parent())
        old->removeChild(node);
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    if (parent) {
        parent->addChild(node);
        parent->setExpanded(true);
    } else {
        tree->addTopLevelItem(node);
    }
    node->setExpanded(expanded);
    tree->setCurrentItem(node);
    node->setSelected(true);
    return true;
}

bool TfoFavorites::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tvFavorites->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Only nodes of this tree move; our own rules decide where.
            auto *drag = static_cast<QDropEvent *>(event);
            // Accepting the event only for drags from this tree keeps items from outside, such as
            // files, from being dropped in. Returning true stops the tree's own handling.
            if (drag->source() == ui->tvFavorites)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() == ui->tvFavorites) {
                // itemAt gives null on empty space, which MoveNode treats as a drop at the top
                // level.
                QTreeWidgetItem *target = ui->tvFavorites->itemAt(drop->position().toPoint());
                Guarded([&] { MoveNode(selectedNode(), target); });
            }
            // The view must not move or remove anything itself.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            return true;
        }
        default:
            break;
        }
    }
    return TExplorerDialog::eventFilter(watched, event);
}

void TfoFavorites::showNode()
{
    // m_filling stays set while the boxes are filled, so the spin box's valueChanged does not
    // rewrite the node.
    m_filling = true;
    QTreeWidgetItem *node = selectedNode();
    const std::optional<TNodeData> data = NodeData(node);
    ui->edName->setEnabled(node != nullptr);
    ui->edName->setText(node ? node->text(0) : QString());
    for (QWidget *box : {static_cast<QWidget *>(ui->edUrl), static_cast<QWidget *>(ui->sePort),
                         static_cast<QWidget *>(ui->edLogin), static_cast<QWidget *>(ui->edPassword)})
        box->setEnabled(data.has_value());
    ui->edUrl->setText(data ? data->Url : QString());
    // With no address selected the port box shows DefaultFtpPort.
    ui->sePort->setValue(data ? readPort(QString::number(data->Port)) : DefaultFtpPort);
    ui->edLogin->setText(data ? data->Login : QString());
    ui->edPassword->setText(data ? data->Password : QString());
    ui->btnRemove->setEnabled(node != nullptr);
    m_filling = false;
}

void TfoFavorites::nameEdited(const QString &text)
{
    // A rename applies to categories and addresses alike.
    if (QTreeWidgetItem *node = selectedNode())
        node->setText(0, text);
}

void TfoFavorites::dataEdited()
{
    QTreeWidgetItem *node = selectedNode();
    std::optional<TNodeData> data = NodeData(node);
    // Returns while showNode is filling and when a category or nothing is selected, because only
    // address nodes hold data.
    if (m_filling || !data)
        return;
    data->Url = ui->edUrl->text();
    data->Login = ui->edLogin->text();
    data->Password = ui->edPassword->text();
    // For kinds without a port the hidden spin box never overwrites the stored port.
    if (m_kind.HasPort)
        data->Port = ui->sePort->value();
    // A login typed here is for the favourite's own address; without that
    // address beside it the explorer would never send it.
    const bool withLogin = !data->Login.isEmpty() || !data->Password.isEmpty() || data->Port != DefaultFtpPort;
    if (withLogin && !loginBelongsTo(data->Url, data->Host, m_kind.DefaultScheme))
        data->Host = data->Url.trimmed();
    node->setData(0, NodeDataRole, nodeData(*data));
}

void TfoFavorites::openAddress()
{
    // Only the addresses an explorer lists are handed to the desktop: a
    // favourites file must not make the go button open a local program.
    const QUrl address(ui->edUrl->text().trimmed(), QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    const bool listed = scheme == QLatin1String("ftp") || scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // Without the core object nothing is opened.
    if (listed && Sivano())
        Sivano()->OpenDocument(address.toString(QUrl::FullyEncoded));
}

} // namespace SIVANO_EXPLORER_NS
