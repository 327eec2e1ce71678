/*
 * Tests the options dialog pages built on lists: remote access and mail accounts, the pattern
 * lists for spam, filters and banned URLs and titles with their import and export menu, sounds,
 * hot keys and plug-ins. Rig loads an XML options file into a ControllerScope that loads the
 * "fixture_tool" plug-in, and installs a RecordingPlayer as the wave player before it builds the
 * dialog and reads the settings. Tests answer modal dialogs through answerNextDialog or a
 * ChooserScope, call WriteSettings and inspect the controller's options and services.
 * RecordingHotKeys and ShortCutsOn let the hot key tests see every register and unregister call.
 */
#include "base/commatext.h"
#include "base/utils.h"
#include "common/controllerscope.h"
#include "common/modalanswer.h"
#include "common/scriptedchooser.h"
#include "common/testfiles.h"
#include "contract/plugincore.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/popup.h"
#include "core/services/shortcuts.h"
#include "core/strings.h"
#include "common/fakedesktop.h"
#include "platform/soundplayer.h"
#include "platform/virtualkeys.h"
#include "ui/controls/zrhotkey.h"
#include "ui/forms/addfilter.h"
#include "ui/forms/addspam.h"
#include "ui/forms/options.h"
#include "ui/forms/optionsblocking.h"
#include "ui/forms/optionselementlist.h"
#include "ui/forms/optionspatterns.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Records stop and play calls instead of playing sound, so a preview can be checked by comparing
// Calls.
struct RecordingPlayer : SoundPlayer
{
    QStringList Calls;
    void stop() override { Calls.append(QStringLiteral("stop")); }
    void play(const QString &file) override { Calls.append(QStringLiteral("play ") + file); }
};

// Hot keys that keep every registration in order.
struct RecordingHotKeys : FakeHotKeys
{
    QStringList Calls;
    // Records the call before passing it on, so the fake still tracks registered keys for
    // registered().
    bool registerHotKey(int id, int virtualKey, int modifiers) override
    {
        Calls.append(QStringLiteral("register %1").arg(id));
        return FakeHotKeys::registerHotKey(id, virtualKey, modifiers);
    }
    void unregisterHotKey(int id) override
    {
        Calls.append(QStringLiteral("unregister %1").arg(id));
        FakeHotKeys::unregisterHotKey(id);
    }
};

class Rig
{
public:
    // The scope is given "fixture_tool", which plugins() expects to be the single loaded plug-in.
    explicit Rig(const QByteArray &options = "<Options/>")
        : Scope({QStringLiteral("fixture_tool")})
    {
        const QString file = Scope.Folder.filePath(QStringLiteral("Options.xml"));
        writeFile(file, options);
        Scope->LoadFromFile(file);
        // Keeps a plain pointer before ownership moves to the scope. It stays valid as long as
        // Scope lives, and the player is in place before the dialog exists.
        auto player = std::make_unique<RecordingPlayer>();
        Player = player.get();
        Scope->WavePlayer = std::move(player);
        Dialog = std::make_unique<TfoOptions>();
        Dialog->ReadSettings();
    }
    TOptions &options() const { return *Scope->Options; }
    template<class T>
    T *child(const char *name) const
    {
        T *found = Dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // A pattern list is found through its inner QListWidget's parent. qobject_cast gives null if
    // that parent is not a TOptionsPatternList.
    TOptionsPatternList *list(const char *name) const
    {
        return qobject_cast<TOptionsPatternList *>(child<QListWidget>(name)->parentWidget());
    }
    // The "(absent)" fallback tells a missing Remote key from one stored empty.
    QString remote(const char *value) const
    {
        return options().GetSectionStr(QStringLiteral("Remote"), QLatin1String(value), QStringLiteral("(absent)"));
    }
    QString path(const QString &name) const { return Scope.Folder.filePath(name); }

    ControllerScope Scope;
    RecordingPlayer *Player = nullptr;
    // Declared after Scope, so the dialog is destroyed first, while the player and options it uses
    // still exist.
    std::unique_ptr<TfoOptions> Dialog;
};

// Shortcuts of their own on the given hot keys while a test runs; the
// controller's go aside (the pop-up killer keeps pointing at them) and come
// back after.
class ShortCutsOn
{
public:
    // m_slot is bound to the scope's pointer before m_own empties it, because members start in
    // declaration order. The test's TShortCuts then goes into that slot, so `keys` must outlive
    // this guard.
    ShortCutsOn(Rig &rig, GlobalHotKeys *keys)
        : m_slot(rig.Scope->ShortCuts)
        , m_own(std::move(rig.Scope->ShortCuts))
    {
        m_slot = std::make_unique<TShortCuts>(keys, nullptr);
    }
    // Moves the controller's shortcuts back, which destroys the test's instance while its hot keys
    // still exist.
    ~ShortCutsOn() { m_slot = std::move(m_own); }
    ShortCutsOn(const ShortCutsOn &) = delete;
    ShortCutsOn &operator=(const ShortCutsOn &) = delete;

private:
    std::unique_ptr<TShortCuts> &m_slot;
    std::unique_ptr<TShortCuts> m_own;
};

QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

class TestPreferencesLists : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and deletes objects queued with deleteLater, so closed dialogs do not
    // linger into the next test.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // With an empty options file the defaults are: port 81, remote off, the four Pop boxes on, and
    // PopAvailable off, which keeps the minutes box disabled at 5. The login is stored as typed
    // and the password scrambled. The Remote section lists its keys in a fixed order with
    // PopAccounts last.
    void remoteDefaults()
    {
        Rig rig;
        QCOMPARE(rig.child<QSpinBox>("RemotePort")->value(), 81);
        QVERIFY(!rig.child<QCheckBox>("RemoteEnabled")->isChecked());
        for (const char *box : {"PopOthers", "PopSivano", "PopDelete", "PopSpam"})
            QVERIFY(rig.child<QCheckBox>(box)->isChecked());
        QVERIFY(!rig.child<QCheckBox>("PopAvailable")->isChecked());
        QVERIFY(!rig.child<QSpinBox>("PopMinuts")->isEnabled());
        QCOMPARE(rig.child<QSpinBox>("PopMinuts")->value(), 5);
        QCOMPARE(rig.child<QLineEdit>("RemotePassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(rig.child<QLineEdit>("PopPassword")->echoMode(), QLineEdit::Password);

        rig.child<QLineEdit>("RemoteLogin")->setText(QStringLiteral("admin"));
        rig.child<QLineEdit>("RemotePassword")->setText(QStringLiteral("pa ss"));
        // Leading and trailing spaces aside, this rule holds a comma. It must come back as one
        // rule, so storing the list must not split on commas.
        rig.list("SpamBox")->Add(QStringLiteral("spam, inc <x@y.z>"));
        rig.list("SpamBox")->Add(QStringLiteral("*@junk.example"));
        rig.Dialog->WriteSettings();
        QCOMPARE(rig.remote("Login"), QStringLiteral("admin"));
        QCOMPARE(rig.remote("Password"), TSUtils::Scramble(QStringLiteral("pa ss")));
        QVERIFY(rig.remote("Password") != QLatin1String("pa ss"));
        QCOMPARE(rig.remote("Port"), QStringLiteral("81"));
        // The section keeps its values in their order, the accounts last.
        QStringList order;
        for (const XmlElement *e : rig.options().GetSection(QStringLiteral("Remote"))->children())
            order.append(e->name());
        QCOMPARE(order, QStringList({"Login", "Password", "Enable", "Port", "PHP", "Root", "PopOthers", "PopSivano",
                                     "PopDelete", "PopSpam", "PopEnable", "PopDelay", "PopNotify", "PopSpamRules",
                                     "PopAccounts"}));

        // The rule holding a comma comes back as one rule.
        TfoOptions again;
        // A second dialog reading the same options proves the written values survive a round trip,
        // including the unscrambled password.
        again.ReadSettings();
        auto *spam = again.findChild<QListWidget *>(QStringLiteral("SpamBox"));
        QCOMPARE(spam->count(), 2);
        QCOMPARE(spam->item(0)->text(), QStringLiteral("spam, inc <x@y.z>"));
        QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("RemotePassword"))->text(), QStringLiteral("pa ss"));
    }

    void addSpamDialog()
    {
        Rig rig;
        // The help script is looked up under the scope folder, so the test creates it there.
        // Triggering help then logs a play of that file as the first Played entry.
        QDir(rig.path(QString())).mkpath(QStringLiteral("Mentorix/English"));
        writeFile(rig.path(QStringLiteral("Mentorix/English/Main_AddSpam.xml")), "<Script/>");
        answerNextDialog([](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Spam Rule"));
            static_cast<TfoAddSpam *>(dialog)->actHelp()->trigger();
            // The spaces around the rule are trimmed before it is added.
            dialog->findChild<QLineEdit *>(QStringLiteral("Filter"))->setText(QStringLiteral("  *@spam.example "));
            dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        });
        rig.child<QPushButton>("SpamAddButton")->click();
        QCOMPARE(rig.list("SpamBox")->Items(), QStringList({"*@spam.example"}));
        QVERIFY(rig.Scope.Windows->Played.value(0).section(QLatin1Char(' '), 0, 0).endsWith(QLatin1String("/Main_AddSpam.xml")));
        // A rule of only spaces is accepted by the dialog but adds nothing, so the list keeps one
        // item.
        answerNextDialog([](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("Filter"))->setText(QStringLiteral("   "));
            dialog->accept();
        });
        rig.child<QPushButton>("SpamAddButton")->click();
        QCOMPARE(rig.list("SpamBox")->List()->count(), 1);
    }

    // APop "-1" shows as checked and a missing APop as unchecked. Editing the server renames the
    // combo entry at once. The new account is appended with the Strings::AddPop host and port 110.
    // The edited B is written with APop "0", and the new entry gets five attributes in a fixed
    // order.
    void mailAccounts()
    {
        Rig rig(R"(<Options><Plugins><Remote><PopAccounts>
                 <Account Host="A" Port="110" User="ua" Pass="" APop="-1"/>
                 <Account Host="B" Port="995" User="ub" Pass=""/>
                 </PopAccounts></Remote></Plugins></Options>)");
        auto *box = rig.child<QComboBox>("PopAccounts");
        QCOMPARE(itemTexts(box), QStringList({"A", "B"}));
        QVERIFY(rig.child<QCheckBox>("PopAPop")->isChecked());
        box->setCurrentIndex(1);
        QVERIFY(!rig.child<QCheckBox>("PopAPop")->isChecked());
        QCOMPARE(rig.child<QSpinBox>("PopPort")->value(), 995);
        rig.child<QLineEdit>("PopServer")->setText(QStringLiteral("mail.example"));
        QCOMPARE(box->currentText(), QStringLiteral("mail.example"));
        rig.child<QToolButton>("BUSpeedButton7")->click();
        QCOMPARE(box->currentText(), Strings::AddPop);
        QCOMPARE(rig.child<QSpinBox>("PopPort")->value(), 110);
        rig.Dialog->WriteSettings();
        const XmlElement *accounts = rig.options().GetSection(QStringLiteral("Remote"))->child(QStringLiteral("PopAccounts"));
        QCOMPARE(accounts->childCount(), 3);
        QCOMPARE(accounts->childAt(0)->attribute(QStringLiteral("Host")), QStringLiteral("A"));
        QCOMPARE(accounts->childAt(1)->attribute(QStringLiteral("Host")), QStringLiteral("mail.example"));
        QCOMPARE(accounts->childAt(1)->attribute(QStringLiteral("APop")), QStringLiteral("0"));
        QStringList names;
        for (const auto &[name, value] : accounts->childAt(2)->attributes())
            names.append(name);
        QCOMPARE(names, QStringList({"Host", "Port", "User", "Pass", "APop"}));
    }

    // Import reads both CRLF and LF lines, skips empty and space-only lines, and drops
    // "*ADS.example*" as a copy of the existing "*ads.example*" apart from letter case. Only the
    // list that opened the menu changes.
    void importList()
    {
        Rig rig;
        ChooserScope chooser;
        TOptionsPatternList *urls = rig.list("BannedUrls");
        urls->SetItems({QStringLiteral("*ads.example*")});
        writeFile(rig.path(QStringLiteral("list.pf")), "*ADS.example*\r\n\r\n   \r\n*track.example*\r\n*pop.example*\n");
        // The menu acts on the list whose button opened it.
        urls->MoreButton()->click();
        // BannedUrls and BannedTitles share the one "UrlsPopup" menu. It is hidden right away, and
        // its actions still act on the list that last opened it.
        QMenu *menu = rig.Dialog->findChild<QMenu *>(QStringLiteral("UrlsPopup"));
        QVERIFY(menu);
        menu->hide();
        // The file box is answered before the action runs, so the import opens that path. The box
        // is recorded as an "open" kind.
        chooser->answer(rig.path(QStringLiteral("list.pf")));
        menu->findChild<QAction *>(QStringLiteral("Import1"))->trigger();
        QCOMPARE(urls->Items(), QStringList({"*ads.example*", "*track.example*", "*pop.example*"}));
        QCOMPARE(rig.list("BannedTitles")->List()->count(), 0);
        QCOMPARE(chooser->Boxes.value(0).Kind, QStringLiteral("open"));
    }

    // A menu made before a change of language shows the new texts.
    void listMenuFollowsTheLanguage()
    {
        Rig rig;
        TOptionsPatternList *urls = rig.list("BannedUrls");
        urls->MoreButton()->click();
        QMenu *menu = rig.Dialog->findChild<QMenu *>(QStringLiteral("UrlsPopup"));
        QVERIFY(menu);
        menu->hide();
        const QString english = Strings::ListImport;
        // Strings::ListImport is a global, so the guard puts the English text back even if a check
        // ends the test early.
        auto restore = qScopeGuard([english] { Strings::ListImport = english; });
        Strings::ListImport = QStringLiteral("&Importer...");
        // Opening the menu again refreshes the texts of actions the menu already has.
        urls->MoreButton()->click();
        QCOMPARE(menu->findChild<QAction *>(QStringLiteral("Import1"))->text(), QStringLiteral("&Importer..."));
        QCOMPARE(menu->findChild<QAction *>(QStringLiteral("Export1"))->text(), Strings::ListExport);
        menu->hide();
    }

    void importIsCapped()
    {
        Rig rig;
        QByteArray data;
        // 200000 short lines exceed MaxListImportLines. Import still returns true and keeps only
        // the first MaxListImportLines lines.
        data.reserve(200000 * 10);
        for (int i = 0; i < 200000; ++i)
            data += "e" + QByteArray::number(i) + "\r\n";
        writeFile(rig.path(QStringLiteral("big.pf")), data);
        TOptionsPatternList *filters = rig.list("FilterBox");
        QVERIFY(filters->Import(rig.path(QStringLiteral("big.pf"))));
        QCOMPARE(filters->List()->count(), TOptionsPatternList::MaxListImportLines);
        // A missing file makes Import return false and show exactly one message.
        QVERIFY(!filters->Import(rig.path(QStringLiteral("missing.pf"))));
        QCOMPARE(rig.Scope.Windows->Messages.size(), 1);
    }

    void exportList_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QByteArray>("written");
        // Export writes only the selected rows, each ending in CRLF. With none selected, it writes
        // the whole list.
        QTest::newRow("two of five") << QList<int>{1, 3} << QByteArray("b\r\nd\r\n");
        QTest::newRow("none selected") << QList<int>{} << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\n");
    }

    void exportList()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QByteArray, written);
        Rig rig;
        ChooserScope chooser;
        TOptionsPatternList *titles = rig.list("BannedTitles");
        titles->SetItems({"a", "b", "c", "d", "e"});
        // Rows 1 and 3 hold "b" and "d".
        for (int row : selected)
            titles->List()->item(row)->setSelected(true);
        titles->MoreButton()->click();
        QMenu *menu = rig.Dialog->findChild<QMenu *>(QStringLiteral("UrlsPopup"));
        menu->hide();
        chooser->answer(rig.path(QStringLiteral("out.pf")));
        menu->findChild<QAction *>(QStringLiteral("Export1"))->trigger();
        QCOMPARE(readFile(rig.path(QStringLiteral("out.pf"))), written);
        // The save box asks for the "pf" suffix, so a name typed without one gets it.
        QCOMPARE(chooser->Boxes.value(0).Request.DefaultSuffix, QStringLiteral("pf"));
    }

    void exportError()
    {
        Rig rig;
        TOptionsPatternList *spam = rig.list("SpamBox");
        spam->SetItems({"x"});
        // A path under folders that do not exist fails: Export returns false and one message is
        // shown.
        QVERIFY(!spam->Export(rig.path(QStringLiteral("no/such/folder/out.pf"))));
        QCOMPARE(rig.Scope.Windows->Messages.size(), 1);
    }

    void filters()
    {
        Rig rig;
        // The options are changed after the Rig already read them, so ReadSettings runs again.
        // With filtering off, the panel is disabled until AdFiltering is clicked.
        rig.options().Filters.setItems({QStringLiteral("*banner*")});
        rig.options().SetBool(optFiltering, false);
        rig.Dialog->ReadSettings();
        QVERIFY(!rig.child<QWidget>("FilterPanel")->isEnabled());
        rig.child<QCheckBox>("AdFiltering")->click();
        // Each pattern is typed into the add-filter dialog, which the button
        // opens modally; one it refuses stays open and is cancelled. Blanks
        // are no pattern: the dialog closes and nothing is added.
        int refused = 0;
        // The loop types a blank, a copy of "*banner*" in other case, "**", and a pattern padded
        // with spaces. Exactly one of them keeps the dialog open. Only the trimmed "*ad*.gif" is
        // added.
        for (const char *typed : {"   ", "*BANNER*", "**", "  *ad*.gif "}) {
            QString caption;
            answerNextDialog([&](QDialog *dialog) {
                auto *filter = qobject_cast<TfoAddFilter *>(dialog);
                QVERIFY(filter);
                caption = filter->windowTitle();
                filter->Filter()->setText(QLatin1String(typed));
                filter->accept();
                // A dialog still visible after accept has refused the text, so reject closes it
                // and lets the modal click return.
                if (filter->isVisible()) {
                    ++refused;
                    filter->reject();
                }
            });
            rig.child<QPushButton>("AddFilterButton")->click();
            QCOMPARE(caption, QStringLiteral("Add Filter"));
        }
        QCOMPARE(refused, 1);
        QCOMPARE(rig.list("FilterBox")->Items(), QStringList({"*banner*", "*ad*.gif"}));
        rig.Dialog->WriteSettings();
        QCOMPARE(rig.options().Filters.items(), QStringList({"*banner*", "*ad*.gif"}));
        QVERIFY(rig.options().GetBool(optFiltering));
    }

    void popups()
    {
        Rig rig;
        // AskPopup is a static hook. It is replaced by a lambda that returns `answer` as the test
        // sets it, and restored before the list is checked.
        const auto saved = TOptionsBlockingDialogs::AskPopup;
        TAddPopupAnswer answer;
        TOptionsBlockingDialogs::AskPopup = [&](QWidget *) { return answer; };
        answer.Accepted = true;
        answer.Text = QStringLiteral("Typed title");
        answer.Ticked = {QStringLiteral("Win A")};
        rig.child<QPushButton>("BannedTitlesAdd")->click();  // one ticked and a text: the text
        answer.Text.clear();
        // Without a text, the ticked titles are used. Only "Win A" is added: "*" is not, and
        // "typed TITLE" matches the stored "Typed title" apart from case.
        answer.Ticked = {QStringLiteral("Win A"), QStringLiteral("*"), QStringLiteral("typed TITLE")};
        rig.child<QPushButton>("BannedTitlesAdd")->click();
        TOptionsBlockingDialogs::AskPopup = saved;
        QCOMPARE(rig.list("BannedTitles")->Items(), QStringList({"Typed title", "Win A"}));

        ChooserScope chooser;
        // The URL is asked for through the chooser's text box, whose caption is
        // Strings::AddBanUrl.
        chooser->answer(QStringLiteral("*popup.example*"));
        rig.child<QPushButton>("BannedUrlsAdd")->click();
        QCOMPARE(chooser->Boxes.value(0).Caption, Strings::AddBanUrl);
        rig.child<QCheckBox>("PopupScroll")->click();
        // The write hands the titles, the URLs and the scroll setting to the pop-up service, and
        // Explorer stays off.
        rig.Dialog->WriteSettings();
        TSPopup &popup = *rig.Scope->Popup;
        QCOMPARE(popup.Titles(), QStringList({"Typed title", "Win A"}));
        QCOMPARE(popup.Urls(), QStringList({"*popup.example*"}));
        QVERIFY(popup.ScrollLock());
        QVERIFY(!popup.Explorer());
    }

    void sounds()
    {
        Rig rig;
        const QString wave = rig.path(QStringLiteral("done.wav"));
        writeFile(wave, "RIFF");
        // The sound for DownComplete points to a file that exists and the one for DownFailed to
        // one that does not. The list shows five events, with DownAdded first.
        rig.Scope->Sounds->addChild(QStringLiteral("DownComplete"), wave);
        rig.Scope->Sounds->addChild(QStringLiteral("DownFailed"), rig.path(QStringLiteral("gone.wav")));
        rig.Dialog->ReadSettings();
        auto *list = rig.child<QTreeWidget>("SoundsList");
        QCOMPARE(list->topLevelItemCount(), 5);
        QCOMPARE(list->topLevelItem(0)->text(0), Strings::DownAdded);
        // No row is current yet, so Clear is disabled.
        QVERIFY(!rig.child<QPushButton>("SoundClear")->isEnabled());
        // Row 2 has a sound set, so Clear turns on. Its file is missing, so Preview stays off.
        list->setCurrentItem(list->topLevelItem(2));
        QVERIFY(rig.child<QPushButton>("SoundClear")->isEnabled());
        QVERIFY(!rig.child<QPushButton>("SoundPreview")->isEnabled());
        list->setCurrentItem(list->topLevelItem(1));
        QVERIFY(rig.child<QPushButton>("SoundPreview")->isEnabled());
        // Row 1's file exists. Preview stops any playing sound first and then plays the file.
        rig.child<QPushButton>("SoundPreview")->click();
        QCOMPARE(rig.Player->Calls, QStringList({"stop", "play " + wave}));

        ChooserScope chooser;
        chooser->answer(wave);
        // Browsing on row 4 stores the chosen file for PopupKilled, and clearing row 2 empties
        // DownFailed. DownComplete keeps its file.
        list->setCurrentItem(list->topLevelItem(4));
        rig.child<QPushButton>("SoundBrowse")->click();
        list->setCurrentItem(list->topLevelItem(2));
        rig.child<QPushButton>("SoundClear")->click();
        rig.Dialog->WriteSettings();
        QCOMPARE(rig.Scope->Sounds->childValue(QStringLiteral("PopupKilled")), wave);
        QCOMPARE(rig.Scope->Sounds->childValue(QStringLiteral("DownFailed")), QString());
        QCOMPARE(rig.Scope->Sounds->childValue(QStringLiteral("DownComplete")), wave);
    }

    void hotKeys()
    {
        // `keys` is declared first, so it outlives the ShortCutsOn that registers on it.
        RecordingHotKeys keys;
        Rig rig;
        const ShortCutsOn shortCuts(rig, &keys);
        // The dialog read the controller's own shortcuts in the Rig, so it reads again after the
        // swap.
        rig.Dialog->ReadSettings();
        QVERIFY(rig.child<QCheckBox>("HotPopupCheck")->isChecked());
        QVERIFY(!rig.child<QCheckBox>("AddDownloadBox")->isChecked());
        QVERIFY(!rig.child<TZrHotkey>("AddDownHotkey")->isEnabled());
        for (const char *box : {"HotAddPopupCheck", "AddDownloadBox", "HotPopupDirectBox"})
            rig.child<QCheckBox>(box)->click();
        rig.child<TZrHotkey>("AddDownHotkey")->SetShortcut(VirtualKeys::textToShortCut(QStringLiteral("Ctrl+Alt+D")));
        rig.child<QCheckBox>("HotBannerCheck")->click();
        // The log is emptied so it holds only what WriteSettings does.
        keys.Calls.clear();
        rig.Dialog->WriteSettings();
        QCOMPARE(keys.Calls.join(QLatin1String(", ")),
                 // "PopupAdd": key (still off), then on; the other two: on, then key.
                 QStringLiteral("unregister 1, unregister 1, register 1, unregister 2, register 2, "
                                "unregister 2, register 2, unregister 3, register 3, unregister 3, register 3"));
        // After the write the shortcuts service has banners inactive and the new download key, and
        // the download hot key is registered.
        QVERIFY(!rig.Scope->ShortCuts->BannersActive());
        QCOMPARE(rig.Scope->ShortCuts->DownAddKey(), VirtualKeys::textToShortCut(QStringLiteral("Ctrl+Alt+D")));
        QVERIFY(keys.registered().contains(TShortCuts::DownAddId));
    }

    // Shift, then Alt (which X reports as Meta while Shift is down): a
    // bypass key takes "Shift+Alt"; a system-wide hot key keeps what it had.
    void hotKeysNeedAKeyBesideModifiers()
    {
        FakeHotKeys keys;
        Rig rig;
        const ShortCutsOn shortCuts(rig, &keys);
        // The new shortcuts are loaded with a null XML before the dialog reads them, so the boxes
        // show what TShortCuts holds without stored keys.
        rig.Scope->ShortCuts->LoadFromXml(nullptr);
        rig.Dialog->ReadSettings();
        for (const char *name : {"PopupHotkey", "PopAddHotkey", "AddDownHotkey"}) {
            auto *box = rig.child<TZrHotkey>(name);
            // Shift is pressed and then Alt arrives as Meta with Shift held. Each box shows
            // "Shift+Alt" while the keys are down.
            QTest::keyPress(box, Qt::Key_Shift);
            QTest::keyPress(box, Qt::Key_Meta, Qt::ShiftModifier);
            QCOMPARE(box->text(), QStringLiteral("Shift+Alt"));
            QTest::keyRelease(box, Qt::Key_Meta, Qt::ShiftModifier | Qt::AltModifier);
            QTest::keyRelease(box, Qt::Key_Shift, Qt::ShiftModifier);
        }
        // After release only PopupHotkey keeps the pair. The other two boxes return to their
        // defaults.
        QCOMPARE(rig.child<TZrHotkey>("PopupHotkey")->text(), QStringLiteral("Shift+Alt"));
        QCOMPARE(rig.child<TZrHotkey>("PopAddHotkey")->text(), TShortCuts::DefaultPopupAddKey);
        QCOMPARE(rig.child<TZrHotkey>("AddDownHotkey")->text(), TShortCuts::DefaultDownAddKey);
        rig.Dialog->WriteSettings();
        // The stored popups key combines KeyAlt and ShiftFlag. The system-wide add keys keep their
        // defaults.
        QCOMPARE(rig.Scope->ShortCuts->PopupsKey(), quint16(VirtualKeys::KeyAlt | VirtualKeys::ShiftFlag));
        QCOMPARE(rig.Scope->ShortCuts->PopupAddKey(), VirtualKeys::textToShortCut(TShortCuts::DefaultPopupAddKey));
        QCOMPARE(keys.registered().value(TShortCuts::DownAddId).virtualKey, 0x2D);
    }

    void plugins()
    {
        Rig rig;
        // The scope loaded one plug-in. Its Flags are set to 2 before ReadSettings, and with that
        // value the test expects About disabled and Options enabled once the row is selected.
        QCOMPARE(rig.Scope->Plugins->Count(), 1);
        rig.Scope->Plugins->Items(0)->Flags = 2;
        rig.Dialog->ReadSettings();
        auto *list = rig.child<QListWidget>("PluginsList");
        QCOMPARE(list->item(0)->text(), QStringLiteral("Fixture Tool 1.0"));
        // Options stays disabled until a row is current.
        QVERIFY(!rig.child<QPushButton>("POptionsButton")->isEnabled());
        list->setCurrentRow(0);
        QVERIFY(!rig.child<QPushButton>("PAboutButton")->isEnabled());
        QVERIFY(rig.child<QPushButton>("POptionsButton")->isEnabled());
        // Logging is turned on so the plug-in's ShowOptions call can be found in the scope log.
        rig.options().SetBool(optUseLog, true);
        rig.child<QPushButton>("POptionsButton")->click();
        QVERIFY(rig.Scope.log().contains(QLatin1String("tool:ShowOptions")));
        // A plug-in that fails in its box is logged; the dialog stays.
        rig.options().SetNamedBool(QStringLiteral("ToolThrows"), true);
        rig.child<QPushButton>("POptionsButton")->click();
        QVERIFY(rig.Scope.log().contains(QLatin1String("ShowOptions failed: tool fixture failure")));
    }
};

// QTEST_MAIN runs each private slot, with cleanup after each one. The .moc include serves the
// Q_OBJECT class defined in this file.
QTEST_MAIN(TestPreferencesLists)
#include "tst_preferences_lists.moc"
