/*
 * A dialog that appends the explorer's current address as an "Item" element to a favourites XML
 * tree, either at the top or inside a chosen "Category". FillCategories fills the category box and
 * m_paths side by side, so each box index maps to the child positions that lead to its category.
 * AddTo follows that path once OK has been pressed. SetFields loads the edit boxes and keeps Host
 * for AddTo.
 */
#include "plugins/explorer/addfavorite.h"

#include "plugins/explorer/favoritesmenu.h"
#include "plugins/explorer/logpass.h"

#include "base/utils.h"
#include "base/xmldocument.h"

#include "ui_addfavorite.h"

namespace SIVANO_EXPLORER_NS {

namespace {

// Walks the tree depth first, down to at most MaxFavoriteDepth levels, and appends each Category's
// path as it adds the Category's entry. Say favorites holds an Item and then a Category A that
// contains a Category B: the entries are A with path [1] and B, indented by four spaces, with path
// [1, 0].
void addCategories(const XmlElement *element, int depth, QList<int> &path, QComboBox *box, QList<QList<int>> &paths)
{
    if (depth >= MaxFavoriteDepth)
        return;
    for (int i = 0; i < element->childCount(); ++i) {
        const XmlElement *child = element->childAt(i);
        if (child->name() != QLatin1String("Category"))
            continue;
        path.append(i);
        box->addItem(QString(depth * 4, QLatin1Char(' ')) + child->attribute(QStringLiteral("Name")));
        paths.append(path);
        addCategories(child, depth + 1, path, box, paths);
        // path is shared by the whole recursion, so each level removes what it added.
        path.removeLast();
    }
}

} // namespace

TfoAddFavorite::TfoAddFavorite(const TSiteKind &kind, QWidget *owner)
    : TExplorerDialog(QStringLiteral("Explorer_Favorite"), owner)
    , ui(std::make_unique<Ui::TfoAddFavorite>())
    , m_kind(kind)
{
    ui->setupUi(this);
    ui->lblPort->setVisible(kind.HasPort);
    ui->sePort->setVisible(kind.HasPort);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Until the explorer calls FillCategories with its tree, only the top-level entry exists.
    FillCategories(nullptr);
    adjustSize();
}

TfoAddFavorite::~TfoAddFavorite() = default;

void TfoAddFavorite::FillCategories(const XmlElement *favorites)
{
    ui->cbCategory->clear();
    m_paths.clear();
    ui->cbCategory->addItem(QString());
    m_paths.append(QList<int>());
    if (favorites) {
        QList<int> path;
        addCategories(favorites, 0, path, ui->cbCategory, m_paths);
    }
    ui->cbCategory->setCurrentIndex(0);
}

void TfoAddFavorite::SetFields(const QString &Url, const QString &Login, qint32 Port, const QString &Host,
                               const QString &Password)
{
    ui->edName->setText(m_kind.ProposedName(Url));
    ui->edUrl->setText(Url);
    ui->edLogin->setText(Login);
    ui->edPassword->setText(Password);
    ui->sePort->setValue(readPort(QString::number(Port)));
    m_host = Host;
}

void TfoAddFavorite::AddTo(XmlElement *favorites) const
{
    if (!favorites)
        return;
    // Follow the chosen category's path; the top level when it no longer
    // leads to a category.
    XmlElement *target = favorites;
    // QList::value gives an empty path for an index out of range, such as -1 when nothing is
    // selected, so the item then goes to the top level.
    for (int index : m_paths.value(ui->cbCategory->currentIndex())) {
        XmlElement *child = target->childAt(index);
        if (!child || child->name() != QLatin1String("Category")) {
            target = favorites;
            break;
        }
        target = child;
    }
    XmlElement *item = target->addChild(QStringLiteral("Item"));
    item->setAttribute(QStringLiteral("Name"), ui->edName->text());
    item->setAttribute(QStringLiteral("Url"), ui->edUrl->text().trimmed());
    item->setAttribute(QStringLiteral("Login"), ui->edLogin->text());
    if (m_kind.HasPort)
        item->setIntAttribute(QStringLiteral("Port"), ui->sePort->value());
    item->setAttribute(QStringLiteral("Password"), TSUtils::Scramble(ui->edPassword->text()));
    item->setAttribute(QStringLiteral("Host"), m_host);
}

} // namespace SIVANO_EXPLORER_NS
