// The explorers' login data, favourites and connect dialog (through the FTP
// explorer's copy of the kit): which address login data belong to, the
// name a favourite is proposed, the add and organise dialogs and the
// Favorites menu built from the settings.

#include "common/fakesivanocore.h"
#include "plugins/explorer/addfavorite.h"
#include "plugins/explorer/favorites.h"
#include "plugins/explorer/favoritesmenu.h"
#include "plugins/explorer/ftplogin.h"
#include "plugins/explorer/logpass.h"
#include "plugins/explorer/sitekind.h"

#include "base/utils.h"
#include "base/xmldocument.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace FileRover;

namespace {

// A favourites tree as the settings hold it:
//   Linux (Debian, Mirrors (Fau)), Gnu
XmlElement *addFavorites(XmlElement *root)
{
    // Builds the favourites tree as the settings store it: the Linux category holds Debian and the
    // Mirrors category with Fau, then comes a foreign Comment child and a top-level Gnu item. The
    // function returns the Favorites element so that tests can pass it straight to the code under
    // test.
    XmlElement *favorites = root->addChild(QStringLiteral("Favorites"));
    XmlElement *linux = favorites->addChild(QStringLiteral("Category"));
    linux->setAttribute(QStringLiteral("Name"), QStringLiteral("Linux"));
    XmlElement *debian = linux->addChild(QStringLiteral("Item"));
    debian->setAttribute(QStringLiteral("Name"), QStringLiteral("Debian"));
    debian->setAttribute(QStringLiteral("Url"), QStringLiteral("ftp://ftp.debian.org/debian/"));
    // Debian is the only item that carries login data. Tests compare against these exact values:
    // login anna, password pw, host ftp.debian.org and port 2121.
    debian->setAttribute(QStringLiteral("Login"), QStringLiteral("anna"));
    // The password is stored scrambled, as the settings hold it, and every reader is expected to
    // hand back "pw" after unscrambling.
    debian->setAttribute(QStringLiteral("Password"), TSUtils::Scramble(QStringLiteral("pw")));
    debian->setAttribute(QStringLiteral("Host"), QStringLiteral("ftp.debian.org"));
    // The port is not the default, so tests can tell a port read from the settings from the
    // DefaultFtpPort fallback. Fau stores no port, so it reads the default.
    debian->setAttribute(QStringLiteral("Port"), QStringLiteral("2121"));
    XmlElement *mirrors = linux->addChild(QStringLiteral("Category"));
    mirrors->setAttribute(QStringLiteral("Name"), QStringLiteral("Mirrors"));
    XmlElement *fau = mirrors->addChild(QStringLiteral("Item"));
    fau->setAttribute(QStringLiteral("Name"), QStringLiteral("Fau"));
    fau->setAttribute(QStringLiteral("Url"), QStringLiteral("ftp://ftp.fau.de/"));
    // This element is neither a Category nor an Item. The menu, the organise dialog and SaveTo all
    // drop it, so a saved Favorites ends up with two children.
    favorites->addChild(QStringLiteral("Comment"));  // not ours: skipped
    XmlElement *gnu = favorites->addChild(QStringLiteral("Item"));
    gnu->setAttribute(QStringLiteral("Name"), QStringLiteral("Gnu"));
    gnu->setAttribute(QStringLiteral("Url"), QStringLiteral("ftp://ftp.gnu.org/"));
    return favorites;
}

// Searches the whole tree for a node whose column-0 text equals the name exactly. QList::value(0)
// gives nullptr when nothing matches, so a missing name yields null instead of an out-of-range
// access.
QTreeWidgetItem *nodeNamed(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// Walks up through the parents, prepending each column-0 text, and joins the texts with slashes.
// For example, Fau gives "Linux/Mirrors/Fau".
QString pathOf(const QTreeWidgetItem *node)
{
    QStringList names;
    for (; node; node = node->parent())
        names.prepend(node->text(0));
    return names.join(QLatin1Char('/'));
}

// Returns the attribute names in their stored order, so tests can check the order in which the
// attributes were written and not only their values.
QStringList attributeNames(const XmlElement *element)
{
    QStringList names;
    for (const auto &attribute : element->attributes())
        names << attribute.first;
    return names;
}

// Finds a child widget by its object name. The dialogs are reached only through these names, so a
// renamed widget makes this return nullptr.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// Each private slot is one test case, and each slot ending in _data feeds its rows, by column
// name, to the slot of the same name through QFETCH.
class TestExplorerFavorites : public QObject
{
    Q_OBJECT

private slots:
    // Each row asks whether login data saved for host, which is either a bare host or a full
    // address, may be sent to address. The scheme argument applies when the stored host has none.
    void loginBelongs_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("bare host") << "ftp://ftp.a.com/pub/" << "ftp.a.com" << "ftp" << true;
        QTest::newRow("host in any case") << "ftp://FTP.A.com/pub/" << "ftp.a.com" << "ftp" << true;
        QTest::newRow("same address") << "ftp://ftp.a.com/x/" << "ftp://ftp.a.com/y/" << "ftp" << true;
        // Writing out the default FTP port 21 still counts as the same site as giving no port.
        QTest::newRow("default port written") << "ftp://ftp.a.com:21/" << "ftp.a.com" << "ftp" << true;
        // The host text appearing only in the path does not make the address match.
        QTest::newRow("host in the path") << "ftp://evil.example/ftp.a.com/" << "ftp.a.com" << "ftp" << false;
        // A host that merely starts with the stored host is a different host.
        QTest::newRow("host as a prefix") << "ftp://ftp.a.com.evil.example/" << "ftp.a.com" << "ftp" << false;
        // The stored https address carries no explicit port, so an address on port 8443 is
        // refused.
        QTest::newRow("other port") << "https://a.example:8443/" << "https://a.example" << "http" << false;
        // The scheme written in the stored address decides, so an http address is refused for an
        // https entry even though the scheme argument is http.
        QTest::newRow("other scheme") << "http://a.example/" << "https://a.example" << "http" << false;
        QTest::newRow("web path") << "http://evil.example/a.example" << "a.example" << "http" << false;
        QTest::newRow("web bare host") << "http://a.example/files/" << "a.example" << "http" << true;
        // An empty stored host matches no address.
        QTest::newRow("no host") << "ftp://a.example/" << "" << "ftp" << false;
        // The text before the @ is the user part, so the real host here is evil.example and the
        // row is refused.
        QTest::newRow("login part") << "ftp://a.example@evil.example/" << "a.example" << "ftp" << false;
    }
    void loginBelongs()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(QString, scheme);
        QFETCH(bool, belongs);
        QCOMPARE(loginBelongsTo(address, host, scheme), belongs);
    }

    // parentAddress drops the last path segment, whether it is a folder or a file, and returns an
    // empty string once only the host is left.
    void parentAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("parent");
        QTest::newRow("folder") << "ftp://h/a/b/" << "ftp://h/a/";
        QTest::newRow("file") << "http://h/a/page.htm" << "http://h/a/";
        QTest::newRow("first folder") << "ftp://h/a/" << "ftp://h/";
        // The top of a host has no parent, with or without a trailing slash, and the result is an
        // empty string.
        QTest::newRow("host top") << "ftp://h/" << "";
        QTest::newRow("host alone") << "http://h" << "";
        QTest::newRow("https top") << "https://h/" << "";
        QTest::newRow("https folder") << "https://h/a/" << "https://h/";
        // Without a scheme, the first segment still acts as the top, so "server/pub/" gives
        // "server/".
        QTest::newRow("no scheme") << "server/pub/" << "server/";
    }
    void parentAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, parent);
        QCOMPARE(parentAddress(address), parent);
    }

    void ports()
    {
        QCOMPARE(readPort(QStringLiteral("2121")), 2121);
        QCOMPARE(readPort(QStringLiteral("65535")), 65535);
        // Empty, zero, out-of-range, negative, non-numeric and overlong text all fall back to
        // DefaultFtpPort instead of failing.
        for (const char *text : {"", "0", "65536", "-21", "abc", "99999999999"})
            QCOMPARE(readPort(QString::fromLatin1(text)), DefaultFtpPort);
    }

    void proposedNames_data()
    {
        QTest::addColumn<bool>("web");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("ftp host") << false << "ftp://ftp.files.local/pub/" << "Files";
        QTest::newRow("ftp upper") << false << "FTP://FTP.Files.Local" << "Files";
        QTest::newRow("ftp without prefix") << false << "ftp://mirror.example.org/" << "Mirror.example";
        QTest::newRow("web www") << true << "http://www.files.local/x.htm" << "Files";
        QTest::newRow("web bare") << true << "http://files.local/" << "Files";
        QTest::newRow("web https") << true << "https://www.files.local/" << "Files";
        QTest::newRow("no dot") << true << "http://intranet/" << "Intranet";
        QTest::newRow("empty") << true << "" << "";
    }
    void proposedNames()
    {
        QFETCH(bool, web);
        QFETCH(QString, address);
        QFETCH(QString, name);
        // The proposed name comes from the kind object the dialogs are built with, so each row
        // asks the kind it is meant for.
        QCOMPARE((web ? TSiteKind::Web() : TSiteKind::Ftp()).ProposedName(address), name);
    }

    // Categories depth first and indented; the item goes where chosen,
    // with its attributes in the add dialog's order and the password
    // never in the clear.
    void addFavorite_data()
    {
        QTest::addColumn<bool>("web");
        QTest::newRow("ftp") << false;
        QTest::newRow("web") << true;
    }
    void addFavorite()
    {
        QFETCH(bool, web);
        // A settings document with the fixture attached under its root, as the explorer keeps it.
        XmlDocument settings(QStringLiteral("FtpExplorer"));
        XmlElement *favorites = addFavorites(settings.root());
        TfoAddFavorite dialog(web ? TSiteKind::Web() : TSiteKind::Ftp());
        QCOMPARE(dialog.objectName(), QStringLiteral("foAddFavorite"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Favorite"));
        // FillCategories lists an empty first entry for the top level, then every category depth
        // first, indented by four spaces per level. Items are not listed.
        dialog.FillCategories(favorites);
        auto *categories = child<QComboBox>(&dialog, "cbCategory");
        QStringList captions;
        for (int i = 0; i < categories->count(); ++i)
            captions << categories->itemText(i);
        QCOMPARE(captions, (QStringList{QString(), QStringLiteral("Linux"), QStringLiteral("    Mirrors")}));
        // The empty top-level entry is preselected.
        QCOMPARE(categories->currentIndex(), 0);

        // SetFields fills the dialog from an address and its login data, and the name is proposed
        // from the address, giving "Files" for both kinds.
        dialog.SetFields(web ? QStringLiteral("http://www.files.local/x.htm") : QStringLiteral("ftp://ftp.files.local/pub/"),
                         QStringLiteral("anna"), 2121, QStringLiteral("files.local"), QStringLiteral("secret"));
        QCOMPARE(child<QLineEdit>(&dialog, "edName")->text(), QStringLiteral("Files"));
        QCOMPARE(child<QLineEdit>(&dialog, "edPassword")->echoMode(), QLineEdit::Password);
        // The port box is hidden only for the web kind, and it is limited to 65535 in both kinds.
        QCOMPARE(child<QSpinBox>(&dialog, "sePort")->isHidden(), web);
        QCOMPARE(child<QSpinBox>(&dialog, "sePort")->maximum(), 65535);
        // Index 2 is Mirrors, so AddTo has to map the combo index back to that category element.
        categories->setCurrentIndex(2);
        dialog.AddTo(favorites);

        // Linux is child 0 of Favorites and Mirrors is Linux's child 1, which already holds Fau.
        // The new item is therefore appended as child 1 of Mirrors.
        const XmlElement *item = favorites->childAt(0)->childAt(1)->childAt(1);
        QVERIFY(item);
        QCOMPARE(item->name(), QStringLiteral("Item"));
        const QStringList names = attributeNames(item);
        // The add dialog writes Port right after Login for FTP and writes no Port for the web.
        if (web)
            QCOMPARE(names, (QStringList{"Name", "Url", "Login", "Password", "Host"}));
        else
            QCOMPARE(names, (QStringList{"Name", "Url", "Login", "Port", "Password", "Host"}));
        QCOMPARE(item->attribute(QStringLiteral("Name")), QStringLiteral("Files"));
        QCOMPARE(item->attribute(QStringLiteral("Host")), QStringLiteral("files.local"));
        // The stored password differs from the typed one but unscrambles back to it.
        QVERIFY(item->attribute(QStringLiteral("Password")) != QStringLiteral("secret"));
        QCOMPARE(TSUtils::Unscramble(item->attribute(QStringLiteral("Password"))), QStringLiteral("secret"));
        if (!web)
            QCOMPARE(item->attribute(QStringLiteral("Port")), QStringLiteral("2121"));

        // The top level when nothing, or the empty entry, is chosen.
        categories->setCurrentIndex(0);
        // With index 0 the item is appended as the last child of Favorites itself, after the
        // Comment element and Gnu.
        dialog.AddTo(favorites);
        QCOMPARE(favorites->childAt(favorites->childCount() - 1)->attribute(QStringLiteral("Name")), QStringLiteral("Files"));
        // A null favourites element still leaves the single empty top-level entry.
        TfoAddFavorite empty(TSiteKind::Ftp());
        empty.FillCategories(nullptr);
        QCOMPARE(child<QComboBox>(&empty, "cbCategory")->count(), 1);
    }

    // The tree from the settings: categories and items, the login data of
    // each item, the default port when none (or a foreign one) is stored,
    // and no port at all on the web.
    void organizeLoadsAndSaves_data()
    {
        QTest::addColumn<bool>("web");
        QTest::newRow("ftp") << false;
        QTest::newRow("web") << true;
    }
    void organizeLoadsAndSaves()
    {
        QFETCH(bool, web);
        XmlDocument settings(QStringLiteral("FtpExplorer"));
        addFavorites(settings.root());
        // A sibling Position element is added, so the Favorites element is passed explicitly
        // instead of the root.
        settings.root()->addChild(QStringLiteral("Position"));
        TfoFavorites dialog(web ? TSiteKind::Web() : TSiteKind::Ftp());
        QCOMPARE(dialog.objectName(), QStringLiteral("foFavorites"));
        dialog.LoadFrom(settings.root()->child(QStringLiteral("Favorites")));
        QTreeWidget *tree = dialog.Tree();
        // The top level holds Linux and Gnu; the Comment element adds no node.
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem *debian = nodeNamed(tree, QStringLiteral("Debian"));
        QCOMPARE(pathOf(debian), QStringLiteral("Linux/Debian"));
        // Categories carry no node data, so NodeData returns an empty optional for them.
        QVERIFY(!TfoFavorites::NodeData(nodeNamed(tree, QStringLiteral("Linux"))));
        const std::optional<TNodeData> data = TfoFavorites::NodeData(debian);
        QVERIFY(data);
        // The node data hold the unscrambled password.
        QCOMPARE(data->Password, QStringLiteral("pw"));
        QCOMPARE(data->Login, QStringLiteral("anna"));
        // The web kind ignores the stored 2121 and reports DefaultFtpPort.
        QCOMPARE(data->Port, web ? DefaultFtpPort : 2121);
        // Fau stores no port, so it gets the default.
        QCOMPARE(TfoFavorites::NodeData(nodeNamed(tree, QStringLiteral("Fau")))->Port, DefaultFtpPort);

        // The target document already has a Favorites element with a stale child and a later
        // History sibling.
        XmlDocument saved(QStringLiteral("FtpExplorer"));
        saved.root()->addChild(QStringLiteral("Favorites"))->addChild(QStringLiteral("Old"));
        saved.root()->addChild(QStringLiteral("History"));
        // SaveTo replaces the old Favorites element instead of adding a second one, and it appends
        // the new one after History, which puts it at index 1.
        dialog.SaveTo(saved.root());
        const XmlElement *favorites = saved.root()->child(QStringLiteral("Favorites"));
        QCOMPARE(saved.root()->children(QStringLiteral("Favorites")).size(), 1);
        QCOMPARE(saved.root()->childAt(1), favorites);  // appended again
        QCOMPARE(favorites->childCount(), 2);           // "Comment" is not written back
        // Linux is the first saved child and Debian its first item.
        const XmlElement *item = favorites->childAt(0)->childAt(0);
        const QStringList names = attributeNames(item);
        // On saving, FTP writes Port last, after Host, which is a different order from the add
        // dialog's.
        if (web)
            QCOMPARE(names, (QStringList{"Name", "Url", "Login", "Password", "Host"}));
        else
            QCOMPARE(names, (QStringList{"Name", "Url", "Login", "Password", "Host", "Port"}));
        QCOMPARE(TSUtils::Unscramble(item->attribute(QStringLiteral("Password"))), QStringLiteral("pw"));
        // Fau keeps its address inside Mirrors, reached through child indexes 0, 1 and 0.
        QCOMPARE(favorites->childAt(0)->childAt(1)->childAt(0)->attribute(QStringLiteral("Url")),
                 QStringLiteral("ftp://ftp.fau.de/"));

        // An empty tree leaves an empty element.
        dialog.LoadFrom(nullptr);
        // After loading nothing the tree is empty, and saving still writes a Favorites element,
        // with no children.
        dialog.SaveTo(saved.root());
        QVERIFY(saved.root()->child(QStringLiteral("Favorites")));
        QCOMPARE(saved.root()->child(QStringLiteral("Favorites"))->childCount(), 0);
    }

    // Selecting shows a node; editing writes back only what the user
    // changed; the boxes of a category are disabled.
    void organizeEdits()
    {
        // The fake core records every address opened through it in its opened list.
        FakeSivanoCore core;
        XmlDocument settings(QStringLiteral("FtpExplorer"));
        TfoFavorites dialog(TSiteKind::Ftp());
        // The host is set before loading, so that Go can hand addresses to core.opened.
        dialog.SetSivano(&core);
        dialog.LoadFrom(addFavorites(settings.root()));
        QTreeWidget *tree = dialog.Tree();
        auto *name = child<QLineEdit>(&dialog, "edName");
        auto *url = child<QLineEdit>(&dialog, "edUrl");
        auto *login = child<QLineEdit>(&dialog, "edLogin");
        auto *port = child<QSpinBox>(&dialog, "sePort");
        auto *go = child<QToolButton>(&dialog, "btnGo");
        // With no node selected, the edit boxes start disabled.
        QVERIFY(!name->isEnabled() && !url->isEnabled());

        // Selecting an item fills the boxes from its node data and enables them along with Go.
        tree->setCurrentItem(nodeNamed(tree, QStringLiteral("Debian")));
        QVERIFY(name->isEnabled() && url->isEnabled() && port->isEnabled());
        QCOMPARE(url->text(), QStringLiteral("ftp://ftp.debian.org/debian/"));
        QCOMPARE(port->value(), 2121);
        QVERIFY(go->isEnabled());
        // Go hands the site to the program's opener through the host.
        go->click();
        QCOMPARE(core.opened, QStringList{QStringLiteral("ftp://ftp.debian.org/debian/")});
        // Typed keys are appended to the existing text, so the login becomes "annax". Each edit is
        // written to the node at once.
        QTest::keyClicks(login, QStringLiteral("x"));
        port->setValue(990);
        // Editing the name renames the tree node, so the node is found again as "Debian!".
        QTest::keyClicks(name, QStringLiteral("!"));
        const std::optional<TNodeData> edited = TfoFavorites::NodeData(nodeNamed(tree, QStringLiteral("Debian!")));
        QVERIFY(edited);
        QCOMPARE(edited->Login, QStringLiteral("annax"));
        QCOMPARE(edited->Port, 990);
        // The untouched address stays as it was loaded.
        QCOMPARE(edited->Url, QStringLiteral("ftp://ftp.debian.org/debian/"));

        // Switching to a category keeps only the name box enabled. It clears the address, shows
        // the default port and disables Go.
        tree->setCurrentItem(nodeNamed(tree, QStringLiteral("Linux")));
        QVERIFY(name->isEnabled());
        QVERIFY(!url->isEnabled() && !login->isEnabled() && !port->isEnabled());
        QVERIFY(url->text().isEmpty());
        QCOMPARE(port->value(), DefaultFtpPort);
        QVERIFY(!go->isEnabled());
        // Showing a category wrote nothing into the item shown before.
        QCOMPARE(TfoFavorites::NodeData(nodeNamed(tree, QStringLiteral("Debian!")))->Port, 990);
        // A category's name can still be edited, and the edit renames its node.
        QTest::keyClicks(name, QStringLiteral("2"));
        QVERIFY(nodeNamed(tree, QStringLiteral("Linux2")));
    }

    // A login typed for a web favourite is kept for its address, so
    // choosing the favourite sends it; the saved item names the address.
    void organizeKeepsATypedLogin()
    {
        // Only the settings differ from the FTP cases; the dialog uses the web kind.
        XmlDocument settings(QStringLiteral("HttpExplorer"));
        TfoFavorites dialog(TSiteKind::Web());
        dialog.LoadFrom(nullptr);
        QTreeWidget *tree = dialog.Tree();
        // On an empty tree, AddAddress adds a top-level item, makes it current and fills edUrl
        // with the default address, so the box is cleared before typing.
        dialog.AddAddress();
        auto *url = child<QLineEdit>(&dialog, "edUrl");
        url->clear();
        QTest::keyClicks(url, QStringLiteral("http://127.0.0.1:8080/private/"));
        QTest::keyClicks(child<QLineEdit>(&dialog, "edLogin"), QStringLiteral("user"));
        QTest::keyClicks(child<QLineEdit>(&dialog, "edPassword"), QStringLiteral("secret"));
        const std::optional<TNodeData> data = TfoFavorites::NodeData(tree->currentItem());
        QVERIFY(data);
        // The node's Host holds the typed address, so loginBelongsTo accepts a file below it on
        // the same scheme, host and port.
        QVERIFY(loginBelongsTo(QStringLiteral("http://127.0.0.1:8080/private/a.bin"), data->Host, TSiteKind::Web().DefaultScheme));
        dialog.SaveTo(settings.root());
        const XmlElement *item = settings.root()->child(QStringLiteral("Favorites"))->childAt(0);
        QCOMPARE(item->attribute(QStringLiteral("Login")), QStringLiteral("user"));
        // The saved Host is the full typed address, not just the host name.
        QCOMPARE(item->attribute(QStringLiteral("Host")), QStringLiteral("http://127.0.0.1:8080/private/"));
        // The address changed later: the login follows it.
        url->clear();
        // Typing a new address updates Host to match it.
        QTest::keyClicks(url, QStringLiteral("http://other.test/"));
        QVERIFY(loginBelongsTo(QStringLiteral("http://other.test/"), TfoFavorites::NodeData(tree->currentItem())->Host,
                               TSiteKind::Web().DefaultScheme));
    }

    void organizeAddsAndRemoves()
    {
        XmlDocument settings(QStringLiteral("HttpExplorer"));
        TfoFavorites dialog(TSiteKind::Web());
        dialog.LoadFrom(addFavorites(settings.root()));
        QTreeWidget *tree = dialog.Tree();

        // Beside a selected item, inside a selected category, at the top
        // with nothing selected.
        tree->setCurrentItem(nodeNamed(tree, QStringLiteral("Fau")));
        // With an item selected, the new item goes into that item's parent, named "New URL" and
        // holding the kind's default address, which is also shown in edUrl.
        dialog.AddAddress();
        QCOMPARE(pathOf(tree->currentItem()), QStringLiteral("Linux/Mirrors/New URL"));
        QCOMPARE(TfoFavorites::NodeData(tree->currentItem())->Url, TSiteKind::Web().DefaultAddress);
        QVERIFY(TSiteKind::Web().DefaultAddress.startsWith(QLatin1String("http://")));
        QCOMPARE(child<QLineEdit>(&dialog, "edUrl")->text(), TSiteKind::Web().DefaultAddress);
        tree->setCurrentItem(nodeNamed(tree, QStringLiteral("Linux")));
        // With a category selected, the new category goes inside it.
        dialog.AddCategory();
        QCOMPARE(pathOf(tree->currentItem()), QStringLiteral("Linux/New Category"));
        tree->clearSelection();
        // With nothing selected, the new category goes to the top level.
        dialog.AddCategory();
        QCOMPARE(pathOf(tree->currentItem()), QStringLiteral("New Category"));

        // Removing goes with the children; after the last node a new
        // category is still named in the box.
        while (tree->topLevelItemCount() > 0) {
            // Each pass selects only the first top-level node. RemoveNode takes it away along with
            // its children, so the loop ends once the top level is empty.
            tree->clearSelection();
            tree->topLevelItem(0)->setSelected(true);
            dialog.RemoveNode();
        }
        // With no node left, the name box is disabled.
        QVERIFY(!child<QLineEdit>(&dialog, "edName")->isEnabled());
        // A new category becomes the current node, and its name is shown in the box ready to edit.
        dialog.AddCategory();
        auto *name = child<QLineEdit>(&dialog, "edName");
        QVERIFY(name->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("New Category"));
        QTest::keyClicks(name, QStringLiteral(" 2"));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("New Category 2"));
        // The FTP kind's default address uses the ftp scheme, just as the web kind's uses http.
        QVERIFY(TSiteKind::Ftp().DefaultAddress.startsWith(QLatin1String("ftp://")));
    }

    // Drop rules: onto a category inside it, onto an item beside it, onto
    // nothing at the end of the top level; never into its own subtree.
    void organizeMoves()
    {
        XmlDocument settings(QStringLiteral("FtpExplorer"));
        TfoFavorites dialog(TSiteKind::Ftp());
        dialog.LoadFrom(addFavorites(settings.root()));
        QTreeWidget *tree = dialog.Tree();
        auto node = [tree](const char *name) { return nodeNamed(tree, QString::fromLatin1(name)); };

        // Dropping onto an item places the node beside it, so Gnu goes into Mirrors right after
        // Fau, at index 1.
        QVERIFY(dialog.MoveNode(node("Gnu"), node("Fau")));
        QCOMPARE(pathOf(node("Gnu")), QStringLiteral("Linux/Mirrors/Gnu"));
        QCOMPARE(node("Mirrors")->indexOfChild(node("Gnu")), 1);
        // Dropping onto a category appends the node as its last child. Linux already holds Debian
        // and Mirrors, so Gnu lands at index 2.
        QVERIFY(dialog.MoveNode(node("Gnu"), node("Linux")));
        QCOMPARE(pathOf(node("Gnu")), QStringLiteral("Linux/Gnu"));
        QCOMPARE(node("Linux")->indexOfChild(node("Gnu")), 2);
        // Dropping onto nothing moves the node to the end of the top level. Linux is the only
        // top-level node left, so its index stays 0.
        QVERIFY(dialog.MoveNode(node("Linux"), nullptr));
        QCOMPARE(tree->indexOfTopLevelItem(node("Linux")), 0);  // the only one: still the end
        // Debian leaves Linux and lands at the top level after Linux, at index 1.
        QVERIFY(dialog.MoveNode(node("Debian"), nullptr));
        QCOMPARE(tree->indexOfTopLevelItem(node("Debian")), 1);
        // Debian is now a top-level item, so Fau goes beside it at the top level, at index 2.
        QVERIFY(dialog.MoveNode(node("Fau"), node("Debian")));  // a top-level item: the top level
        QCOMPARE(tree->indexOfTopLevelItem(node("Fau")), 2);

        // Moving a node onto itself returns false.
        QVERIFY(!dialog.MoveNode(node("Linux"), node("Linux")));
        // Moving a category into its own subtree returns false and leaves the tree unchanged.
        QVERIFY(!dialog.MoveNode(node("Linux"), node("Mirrors")));
        QCOMPARE(pathOf(node("Mirrors")), QStringLiteral("Linux/Mirrors"));
        QCOMPARE(tree->topLevelItemCount(), 3);

        // A real drop onto an item of the view goes through the same rules,
        // and the view itself moves or removes nothing.
        tree->show();
        tree->expandAll();
        tree->setCurrentItem(node("Fau"));
        // The drop carries fresh, empty mime data and does not come from a drag started in this
        // view.
        auto *mime = new QMimeData;
        const QPoint at = tree->visualItemRect(node("Gnu")).center();
        QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        // The source of a drag is only known while one runs: a drop of
        // anything else is refused.
        QApplication::sendEvent(tree->viewport(), &drop);
        // Fau stays at index 2: the view refused the drop and moved nothing.
        QCOMPARE(tree->indexOfTopLevelItem(node("Fau")), 2);
        // QDropEvent does not own its mime data, so the test frees it.
        delete mime;
    }

    // The Favorites menu from the settings: items with their address as
    // hint and their login data, categories as submenus, "No item found"
    // for an empty element, foreign children skipped.
    void favoritesMenu()
    {
        XmlDocument settings(QStringLiteral("FtpExplorer"));
        XmlElement *favorites = addFavorites(settings.root());
        // Adds an empty category after Debian and Mirrors, making it Linux's third action, at
        // index 2.
        favorites->childAt(0)->addChild(QStringLiteral("Category"))->setAttribute(QStringLiteral("Name"),
                                                                                 QStringLiteral("Empty"));
        QMenu menu;
        QList<QAction *> chosen;
        // The callback receives each site action when it is triggered. The text is the placeholder
        // for empty categories.
        AddFavorites(&menu, favorites, TSiteKind::Ftp(), QStringLiteral("No item found"),
                     [&chosen](QAction *site) { chosen << site; });
        // The top level holds the Linux submenu and Gnu; the Comment element is skipped.
        QCOMPARE(menu.actions().size(), 2);
        QMenu *linux = menu.actions().at(0)->menu();
        QVERIFY(linux);
        QCOMPARE(linux->title(), QStringLiteral("Linux"));
        QAction *debian = linux->actions().at(0);
        QCOMPARE(debian->text(), QStringLiteral("Debian"));
        QCOMPARE(siteAddress(debian), QStringLiteral("ftp://ftp.debian.org/debian/"));
        // The login data travel in the action's data, and logPassFromData returns them with the
        // password unscrambled.
        const TLogPass pass = *logPassFromData(debian->data());
        QCOMPARE(pass, (TLogPass{2121, QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("ftp.debian.org")}));
        // The empty category gets one disabled placeholder action.
        QMenu *emptyMenu = linux->actions().at(2)->menu();
        QCOMPARE(emptyMenu->actions().size(), 1);
        QCOMPARE(emptyMenu->actions().at(0)->text(), QStringLiteral("No item found"));
        QVERIFY(!emptyMenu->actions().at(0)->isEnabled());
        debian->trigger();
        QCOMPARE(chosen, QList<QAction *>{debian});

        // The web explorer's items carry no port.
        QMenu web;
        AddFavorites(&web, favorites, TSiteKind::Web(), QString(), [](QAction *) {});
        // The web kind turns the stored 2121 into DefaultFtpPort.
        QCOMPARE(logPassFromData(web.actions().at(0)->menu()->actions().at(0)->data())->Port, DefaultFtpPort);

        QMenu none;
        // A null element adds nothing, not even the placeholder.
        AddFavorites(&none, nullptr, TSiteKind::Ftp(), QStringLiteral("No item found"), [](QAction *) {});
        QVERIFY(none.actions().isEmpty());
        XmlElement empty(QStringLiteral("Favorites"));
        // An empty Favorites element gets the placeholder at the top level.
        AddFavorites(&none, &empty, TSiteKind::Ftp(), QStringLiteral("No item found"), [](QAction *) {});
        QCOMPARE(none.actions().size(), 1);

        // A hostile nesting ends at the depth limit instead of the stack.
        XmlElement deep(QStringLiteral("Favorites"));
        // Builds 5000 categories, each nested inside the previous one.
        XmlElement *level = &deep;
        for (int i = 0; i < 5000; ++i)
            level = level->addChild(QStringLiteral("Category"));
        QMenu deepMenu;
        AddFavorites(&deepMenu, &deep, TSiteKind::Ftp(), QString(), [](QAction *) {});
        int depth = 0;
        // Counts the levels by following each menu's first action into its submenu until a menu is
        // empty or its first action has no submenu.
        for (QMenu *each = &deepMenu; !each->actions().isEmpty() && each->actions().at(0)->menu(); ++depth)
            each = each->actions().at(0)->menu();
        // The menu stops at exactly MaxFavoriteDepth nested submenus, however deep the settings
        // go.
        QCOMPARE(depth, MaxFavoriteDepth);
    }

    void presetMenus()
    {
        // Each row gives a depth, a name and an address. A null address opens a submenu, and the
        // rows that follow one level deeper fill that submenu.
        const TPresetSite sites[] = {
            {0, "Makers", nullptr},
            {1, "A", "ftp://a.example/"},
            {0, "Mirrors", nullptr},
            {1, "Europe", nullptr},
            {2, "B", "ftp://b.example/"},
            {1, "C", "ftp://c.example/"},
            {5, "Lost", "ftp://lost.example/"},  // no such depth open: left out
        };
        QMenu menu;
        // Makers and Mirrors end up at the top level. Lost asks for depth 5 while only depth 2 is
        // open, so it is dropped.
        AddPresetSites(&menu, sites, int(std::size(sites)), [](QAction *) {});
        QCOMPARE(menu.actions().size(), 2);
        QMenu *mirrors = menu.actions().at(1)->menu();
        QCOMPARE(mirrors->actions().size(), 2);
        // B sits in Europe, which is the first entry of Mirrors.
        QCOMPARE(siteAddress(mirrors->actions().at(0)->menu()->actions().at(0)), QStringLiteral("ftp://b.example/"));
        // C, back at depth 1, follows Europe inside Mirrors.
        QCOMPARE(siteAddress(mirrors->actions().at(1)), QStringLiteral("ftp://c.example/"));
        // Preset sites carry no login data, so their action data are invalid.
        QVERIFY(!mirrors->actions().at(1)->data().isValid());
    }

    void connectDialogs()
    {
        TfoFtpLogin ftp(TSiteKind::Ftp());
        QCOMPARE(ftp.objectName(), QStringLiteral("foFtpLogin"));
        QCOMPARE(ftp.windowTitle(), QStringLiteral("Connect"));
        QCOMPARE(child<QSpinBox>(&ftp, "sePort")->value(), DefaultFtpPort);
        QCOMPARE(child<QSpinBox>(&ftp, "sePort")->minimum(), 1);
        QCOMPARE(child<QSpinBox>(&ftp, "sePort")->maximum(), 65535);
        QCOMPARE(child<QLineEdit>(&ftp, "edPassword")->echoMode(), QLineEdit::Password);
        // HostText trims the surrounding spaces.
        child<QLineEdit>(&ftp, "edHost")->setText(QStringLiteral(" server "));
        child<QSpinBox>(&ftp, "sePort")->setValue(2121);
        QCOMPARE(ftp.HostText(), QStringLiteral("server"));
        QCOMPARE(ftp.Port(), 2121);

        TfoHttpLogin web;
        QCOMPARE(web.objectName(), QStringLiteral("foHttpLogin"));
        QVERIFY(child<QSpinBox>(&web, "sePort")->isHidden());
        child<QSpinBox>(&web, "sePort")->setValue(8080);
        // The web dialog hides the port box and ignores its value, so Port reports DefaultFtpPort
        // even after 8080 is set.
        QCOMPARE(web.Port(), DefaultFtpPort);
        QCOMPARE(web.HelpScript(), QStringLiteral("Explorer_Login"));
        // Each dialog names its own help script.
        QCOMPARE(TfoFavorites(TSiteKind::Ftp()).HelpScript(), QStringLiteral("Explorer_Favorites"));
        QCOMPARE(TfoAddFavorite(TSiteKind::Ftp()).HelpScript(), QStringLiteral("Explorer_Favorite"));
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs every private slot in
// turn, with each data function feeding its rows.
QTEST_MAIN(TestExplorerFavorites)
#include "tst_explorerfavorites.moc"
