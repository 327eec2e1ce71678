/*
 * Checks that the main window builds plug-in menus and their tray copies from the tool plug-ins in
 * the program folder, and that picking an item runs the matching plug-in command. MenuRig writes
 * the language files and an Options.xml into the controller's folder before it creates the window
 * and calls FormCreate, so a stored language is already in place when the menus are built. The
 * tests then read the menus through TPluginMenus. Each item's data holds a tag: the plug-in index
 * times 256 plus the entry index, or -1 for a separator. Switching the language retranslates
 * captions and hints from the language file's Plugins section.
 */
#include "common/controllerscope.h"
#include "common/testfiles.h"
#include "core/options.h"
#include "ui/forms/main.h"
#include "ui/forms/pluginmenus.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// The main window over a controller whose program folder holds the named
// fixture plug-ins and language files.
struct MenuRig
{
    // The files are written before the window exists because FormCreate reads them. elements is
    // spliced inside the Options root, so passing a Language element starts the window in that
    // language.
    explicit MenuRig(const QStringList &plugins, const QMap<QString, QByteArray> &languages = {},
                     const QString &elements = QString())
        : scope(plugins)
    {
        QDir(scope.Folder.path()).mkpath(QStringLiteral("Languages"));
        for (auto it = languages.begin(); it != languages.end(); ++it)
            writeFile(scope.Folder.filePath(QStringLiteral("Languages/") + it.key()), it.value());
        writeFile(scope.Folder.filePath(QStringLiteral("Options.xml")),
                  QStringLiteral("<?xml version=\"1.0\"?>\n<Options><LastUpdateCheck>99999999</LastUpdateCheck>"
                                 "<TipOfTheDay>0</TipOfTheDay>%1</Options>\n")
                      .arg(elements)
                      .toUtf8());
        window = std::make_unique<TfoMain>();
        window->FormCreate();
    }
    ~MenuRig() { window.reset(); }

    TPluginMenus *menus() const { return window->PluginMenus(); }
    // Separators show up as -1 in the expected lists, so the menus must store -1 as their data
    // rather than leave it empty.
    static QList<int> tags(const QMenu *menu)
    {
        QList<int> out;
        for (QAction *item : menu->actions())
            out << item->data().toInt();
        return out;
    }
    // Separators become "-" so that a caption list also shows where the separators fall.
    static QStringList texts(const QMenu *menu)
    {
        QStringList out;
        for (QAction *item : menu->actions())
            out << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return out;
    }
    // For each kind, the window menu is checked before its tray copy, and only menus whose menu
    // action is visible are listed. This gives pairs such as "mnuExplorers", "mnuTrayExplorers".
    QStringList shownMenus() const
    {
        QStringList out;
        for (int kind = 0; kind < TPluginMenus::MenuKindCount; ++kind) {
            for (QMenu *menu : {menus()->Menu(TPluginMenus::TMenuKind(kind)), menus()->TrayMenu(TPluginMenus::TMenuKind(kind))})
                if (menu->menuAction()->isVisible())
                    out << menu->objectName();
        }
        return out;
    }

    ControllerScope scope;
    std::unique_ptr<TfoMain> window;
};

// Keys are entry names: a bare name replaces the caption, and the name plus "Hint" replaces the
// status tip, either as text or as a Value attribute. The Share keys belong to the P2P fixture,
// whose captions the test expects to stay unchanged.
const char *const FrenchPlugins = R"(<?xml version="1.0" encoding="UTF-8"?>
<Translation>
  <Plugins>
    <FixtureOne>Premier essai</FixtureOne>
    <FixtureThreeHint Value="La troisième commande"/>
    <FixtureShare>Partage</FixtureShare>
    <FixtureShareHint>Partager</FixtureShareHint>
  </Plugins>
</Translation>
)";

} // namespace

class TestPluginMenus : public QObject
{
    Q_OBJECT

private slots:
    void entriesOfTwoPluginsWithTheirTags()
    {
        // Each fixture gives entries 0 and 2 with a separator between them, so plug-in 1's tags
        // are 256 + 0 = 256 and 256 + 2 = 258.
        MenuRig rig({QStringLiteral("fixture_toolmenu_a"), QStringLiteral("fixture_toolmenu_b")});
        for (QMenu *menu : {rig.menus()->Menu(TPluginMenus::mkExplorers), rig.menus()->TrayMenu(TPluginMenus::mkExplorers)}) {
            // The tray copy must carry the same tags as the window menu for the same click to
            // reach the same command.
            QCOMPARE(MenuRig::tags(menu), (QList<int>{0, -1, 2, 256, -1, 258}));
            QCOMPARE(MenuRig::texts(menu), QStringList({"Fixture One", "-", "Fixture Three", "Fixture One", "-",
                                                        "Fixture Three"}));
            const QAction *first = menu->actions().first();
            QCOMPARE(first->statusTip(), QStringLiteral("The first fixture command"));
            QCOMPARE(first->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_7));
            // Only the first fixture entry brings an icon, so the third must stay without one.
            QVERIFY(!first->icon().isNull());
            QVERIFY(menu->actions().at(2)->icon().isNull());
        }
        QCOMPARE(rig.shownMenus(), QStringList({"mnuExplorers", "mnuTrayExplorers"}));

        // The last item runs entry 2 of plug-in 1, from either menu.
        rig.menus()->Menu(TPluginMenus::mkExplorers)->actions().last()->trigger();
        // QTRY_VERIFY polls while the event loop runs, so a command that executes after the
        // trigger returns still counts.
        QTRY_VERIFY(rig.scope.log().contains(QLatin1String("tool:Execute 2 b")));
        rig.menus()->TrayMenu(TPluginMenus::mkExplorers)->actions().first()->trigger();
        QTRY_VERIFY(rig.scope.log().contains(QLatin1String("tool:Execute 0 a")));
        // The tray's first item, tag 0, must run plug-in 0's entry 0 and not its entry 2.
        QVERIFY(!rig.scope.log().contains(QLatin1String("tool:Execute 2 a")));
    }

    void noToolPluginsShowNoPluginMenus()
    {
        MenuRig rig({});
        // 5 * 256 + 1 names entry 1 of plug-in 5, which does not exist here.
        QCOMPARE(rig.shownMenus(), QStringList());
        // A tag of no plug-in runs nothing and does not fail.
        TPluginMenus::PluginCommandClick(5 * 256 + 1);
        TPluginMenus::PluginCommandClick(-1);
    }

    void captionsFollowTheLanguageButP2PStaysAsGiven()
    {
        // The P2P fixture is plug-in 1, so its single entry has tag 256 and appears only in the
        // P2P menus.
        MenuRig rig({QStringLiteral("fixture_toolmenu_a"), QStringLiteral("fixture_toolp2p")},
                    {{QStringLiteral("French.xml"), FrenchPlugins}, {QStringLiteral("English.xml"), "<Translation/>"}});
        QCOMPARE(rig.shownMenus(), QStringList({"mnuExplorers", "mnuTrayExplorers", "mnuP2P", "mnuTrayP2P"}));
        QCOMPARE(MenuRig::tags(rig.menus()->Menu(TPluginMenus::mkP2P)), QList<int>{256});

        // Only Fixture One has a French caption, so Fixture Three keeps the plug-in's caption
        // while its hint becomes French.
        QVERIFY(rig.window->SetLanguage(QStringLiteral("French")));
        for (QMenu *menu : {rig.menus()->Menu(TPluginMenus::mkExplorers), rig.menus()->TrayMenu(TPluginMenus::mkExplorers)}) {
            QCOMPARE(MenuRig::texts(menu), QStringList({"Premier essai", "-", "Fixture Three"}));
            // A key without a text keeps what the plug-in gave.
            QCOMPARE(menu->actions().first()->statusTip(), QStringLiteral("The first fixture command"));
            QCOMPARE(menu->actions().last()->statusTip(), QStringLiteral("La troisième commande"));
        }
        for (QMenu *menu : {rig.menus()->Menu(TPluginMenus::mkP2P), rig.menus()->TrayMenu(TPluginMenus::mkP2P)}) {
            QCOMPARE(MenuRig::texts(menu), QStringList({"Fixture Share"}));
            QCOMPARE(menu->actions().first()->statusTip(), QStringLiteral("A sharing command"));
        }
        // Besides the menus, the plug-ins themselves are told the new language.
        QVERIFY(rig.scope.log().contains(QLatin1String("tool:SetLanguage French")));

        // Back to a language without plug-in texts: the plug-ins' own.
        QVERIFY(rig.window->SetLanguage(QStringLiteral("English")));
        // English.xml has no Plugins section, so both the caption and the hint return to the
        // plug-in's own texts.
        QCOMPARE(MenuRig::texts(rig.menus()->Menu(TPluginMenus::mkExplorers)),
                 QStringList({"Fixture One", "-", "Fixture Three"}));
        QCOMPARE(rig.menus()->Menu(TPluginMenus::mkExplorers)->actions().last()->statusTip(),
                 QStringLiteral("The third fixture command"));
    }

    void storedLanguageReachesThePluginsAndTheirMenus()
    {
        // No SetLanguage call is made here: the Language element in Options.xml alone must reach
        // both the tray menu and the plug-in at startup.
        MenuRig rig({QStringLiteral("fixture_toolmenu_a")}, {{QStringLiteral("French.xml"), FrenchPlugins}},
                    QStringLiteral("<Language>French</Language>"));
        QCOMPARE(MenuRig::texts(rig.menus()->TrayMenu(TPluginMenus::mkExplorers)).first(), QStringLiteral("Premier essai"));
        QVERIFY(rig.scope.log().contains(QLatin1String("tool:SetLanguage French")));
    }
};

QTEST_MAIN(TestPluginMenus)
#include "tst_pluginmenus.moc"
