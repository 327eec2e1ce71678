/*
 * Tests the Preferences dialog TfoOptions: its page tree, its sizing, page selection, how each
 * control maps to a stored option, controls that enable one another, checks on OK, and the order
 * of plug-in and window calls when it is shown through ShowOptions. Rig loads fixture settings
 * into a controller running the tool plug-in and installs PrefsWindows, which answers questions
 * and records messages and scripts played. A test opens the dialog, which runs ReadSettings to
 * fill the controls, changes them, and then calls WriteSettings to push the values back into
 * TOptions, where storedValue or the TOptions getters read them. calls() filters the shared log
 * down to plug-in and window lines so that their order can be compared.
 */
#include "common/controllerscope.h"
#include "common/modalanswer.h"
#include "common/scriptedchooser.h"
#include "base/programfolder.h"
#include "common/testfiles.h"
#include "core/engine/history.h"
#include "core/options.h"
#include "core/services/skins.h"
#include "core/strings.h"
#include "ui/controls/pathedit.h"
#include "ui/forms/options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Windows that answer the question boxes with Answer and log when they are
// told to re-read the settings, with whether Options.xml was written by then.
struct PrefsWindows : RecordingWindowServices
{
    // Every question is kept in the order asked, and each one gets the current Answer.
    QStringList Asked;
    bool Answer = true;
    bool ask(const QString &question) override
    {
        Asked.append(question);
        return Answer;
    }
    void updateFromOptions() override
    {
        // okOrder deletes Options.xml first, so "after save" shows that the file was written again
        // before the windows were told to re-read it.
        const bool written = QFileInfo::exists(ProgramFolder::filePath(QStringLiteral("Options.xml")));
        Sucker->Log(QStringLiteral("windows:updateFromOptions ") + (written ? QStringLiteral("after save")
                                                                              : QStringLiteral("before save")));
    }
};

// These values set what the controls show. For example, DownloadPriority 100 shows combo item 2,
// StartMinimized -1 shows as checked, and HTTP has LimitSpeed 0 with MaxSpeed 55 still stored.
const char *const FixtureOptions = R"(<?xml version="1.0" encoding="UTF-8"?>
<Options Version="1.1">
  <Plugins>
    <DownHttp><MaxDownloads>7</MaxDownloads><LimitSpeed>0</LimitSpeed><MaxSpeed>55</MaxSpeed></DownHttp>
    <DownMisc><LimitSpeed>0</LimitSpeed><MaxSpeed>44</MaxSpeed></DownMisc>
  </Plugins>
  <StartMinimized>-1</StartMinimized>
  <DownloadPriority>100</DownloadPriority>
  <ThreadPriority>1</ThreadPriority>
  <LimitHistory>50</LimitHistory>
  <AutoDownloads>0</AutoDownloads>
  <UseLog>-1</UseLog>
  <AntivirusParams>--scan "%file%"</AntivirusParams>
</Options>
)";

// A controller with the fixture settings and the tool fixture plug-in.
class Rig
{
public:
    // The windows are installed before the settings are loaded, and the raw pointer is kept for
    // checks after ownership moves to the controller.
    explicit Rig(const QByteArray &options = FixtureOptions)
        : Scope({QStringLiteral("fixture_tool")})
    {
        auto windows = std::make_unique<PrefsWindows>();
        Windows = windows.get();
        Scope->SetWindowServices(std::move(windows));
        writeFile(optionsFile(), options);
        Scope->LoadFromFile(optionsFile());
    }
    // Tests such as frame delete the dialog themselves. The QPointer is null by then, and deleting
    // null does nothing.
    ~Rig() { delete Dialog.data(); }

    QString optionsFile() const { return Scope.Folder.filePath(QStringLiteral("Options.xml")); }
    TOptions &options() const { return *Scope->Options; }
    // Tests that need other stored values change them before calling this, because ReadSettings
    // copies the options into the controls only here.
    TfoOptions *open()
    {
        Dialog = new TfoOptions;
        Dialog->ReadSettings();
        return Dialog;
    }
    // qFatal stops the whole run when a control name is wrong, instead of letting a test
    // dereference null.
    template<class T>
    T *child(const char *name) const
    {
        T *found = Dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // The log lines the tool plug-in and the windows wrote, in order.
    QStringList calls() const
    {
        QStringList lines;
        for (const QString &line : Scope.log().split(QLatin1Char('\n'))) {
            const int at = line.indexOf(QLatin1String("] "));
            const QString text = line.mid(at + 2);
            // The idle step comes whenever the event loop turns.
            if (text == QLatin1String("tool:Idle"))
                continue;
            // The controller writes other log lines as well; only plug-in and window calls take
            // part in the order checks.
            if (text.startsWith(QLatin1String("tool:")) || text.startsWith(QLatin1String("windows:")))
                lines.append(text);
        }
        return lines;
    }

    ControllerScope Scope;
    PrefsWindows *Windows = nullptr;
    QPointer<TfoOptions> Dialog;
};

// Check boxes read as "1" or "0", and combo boxes as their index, not their text. Any other widget
// reads as an empty string.
QString controlValue(QWidget *w)
{
    if (auto *box = qobject_cast<QCheckBox *>(w))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return QString::number(spin->value());
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return QString::number(combo->currentIndex());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *path = qobject_cast<TPathEdit *>(w))
        return path->text();
    return QString();
}

// This mirrors controlValue; a non-numeric value for a spin or combo box becomes 0 through toInt.
void setControl(QWidget *w, const QString &value)
{
    if (auto *box = qobject_cast<QCheckBox *>(w))
        box->setChecked(value == QLatin1String("1"));
    else if (auto *spin = qobject_cast<QSpinBox *>(w))
        spin->setValue(value.toInt());
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setCurrentIndex(value.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(value);
    else if (auto *path = qobject_cast<TPathEdit *>(w))
        path->setText(value);
}

// "Name" is an option of the table, "Section/Name" a section value.
QString storedValue(TOptions &options, const QString &setting)
{
    const int slash = setting.indexOf(QLatin1Char('/'));
    // "(absent)" as the default lets a row tell a value that was never written from one that was
    // written empty.
    if (slash > 0)
        return options.GetSectionStr(setting.left(slash), setting.mid(slash + 1), QStringLiteral("(absent)"));
    return options.GetNamedStr(setting, QStringLiteral("(absent)"));
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Dialogs closed with deleteLater are destroyed here, so no dialog from one test is still
    // alive in the next.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void frame()
    {
        Rig rig;
        TfoOptions *dialog = rig.open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Preferences"));
        QVERIFY(!dialog->Updating);
        QCOMPARE(dialog->size(), QSize(TfoOptions::MinWidth, TfoOptions::MinHeight));
        QTreeWidget *tree = dialog->OptionsTree();
        // Of the 17 top-level nodes, only four have children.
        QCOMPARE(tree->topLevelItemCount(), 17);
        QStringList withChildren;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->childCount())
                withChildren.append(tree->topLevelItem(i)->text(0));
        QCOMPARE(withChildren, QStringList({"Ads Filtering", "Connections", "Remote Control", "Proxies"}));
        // A node without a page shows none.
        tree->setCurrentItem(tree->topLevelItem(13));
        QCOMPARE(dialog->ActivePageName(), QString());
        auto *stack = dialog->findChild<QStackedWidget *>(QStringLiteral("PageControl"));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("NoPage"));
        // Node 26 has the page FTPPROXY, while node 17 has no page.
        QCOMPARE(TfoOptions::PageNameOf(26), QStringLiteral("FTPPROXY"));
        QCOMPARE(TfoOptions::PageNameOf(17), QString());

        // The size is kept for the next time.
        dialog->resize(600, 500);
        // Deleting the dialog stores its width, and a new dialog reads the stored size back.
        delete dialog;
        QCOMPARE(rig.options().GetInt(optOptionsWidth), 600);
        TfoOptions again;
        QCOMPARE(again.size(), QSize(600, 500));
    }

    // Shown with no size stored, or with the small size of earlier versions,
    // the dialog shows every page whole: no scroll bars over a page.
    void opensShowingEveryPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // A stored size of 0 by 0 counts as no size stored.
        QTest::newRow("none stored") << 0 << 0;
        QTest::newRow("old default stored") << TfoOptions::MinWidth << TfoOptions::MinHeight;
    }
    void opensShowingEveryPage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        Rig rig;
        rig.options().SetInt(optOptionsWidth, width);
        rig.options().SetInt(optOptionsHeight, height);
        TfoOptions *dialog = rig.open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *scroll = rig.child<QScrollArea>("PageScroll");
        for (int node = 0; node < TfoOptions::NodeCount; ++node) {
            const QString page = TfoOptions::PageNameOf(node);
            if (page.isEmpty())
                continue;
            QVERIFY(dialog->SelectPage(page));
            // Pending layout requests are run first so that the scroll bars reflect the page just
            // selected, not the one before it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY2(!scroll->horizontalScrollBar()->isVisible() && !scroll->verticalScrollBar()->isVisible(),
                     qPrintable(page));
        }
        // A size the user made larger stays.
        dialog->resize(dialog->width() + 40, dialog->height() + 30);
        const QSize larger = dialog->size();
        delete dialog;
        TfoOptions again;
        again.show();
        QCOMPARE(again.size(), larger);
    }

    void selectPage()
    {
        Rig rig;
        // The Help script for the Speed page is looked up under Mentorix/English, so the test
        // creates an empty one there.
        QDir(rig.Scope.Folder.path()).mkpath(QStringLiteral("Mentorix/English"));
        writeFile(rig.Scope.Folder.filePath(QStringLiteral("Mentorix/English/Options_Speed.xml")), "<Script/>");
        TfoOptions *dialog = rig.open();
        // Page names are matched regardless of letter case, but ActivePageName reports them in
        // upper case.
        QVERIFY(dialog->SelectPage(QStringLiteral("ftpproxy")));
        QTreeWidgetItem *current = dialog->OptionsTree()->currentItem();
        QCOMPARE(current->text(0), QStringLiteral("FTP"));
        QCOMPARE(current->parent()->text(0), QStringLiteral("Proxies"));
        QVERIFY(dialog->SelectPage(QStringLiteral("Speed")));
        QVERIFY(!dialog->SelectPage(QStringLiteral("nosuchpage")));
        // Connections is a node with no page, so selecting it fails and leaves the Speed page
        // showing.
        QVERIFY(!dialog->SelectPage(QStringLiteral("Connections")));
        QCOMPARE(dialog->ActivePageName(), QStringLiteral("SPEED"));
        auto *stack = dialog->findChild<QStackedWidget *>(QStringLiteral("PageControl"));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("Speed"));

        // Help plays the page's script.
        dialog->actHelp()->trigger();
        // The first word of the first played entry is the script path.
        QVERIFY(rig.Windows->Played.value(0).section(QLatin1Char(' '), 0, 0).endsWith(QLatin1String("/Options_Speed.xml")));
    }

    // Each row gives the control's object name, the setting (a name or Section/Name), the value
    // shown after ReadSettings, the value typed in, and what WriteSettings stores. The priority
    // combo stores index + 1, so index 2 stores 3 and index 0 stores 1. A checked box can store
    // -1, as SupportRobot does. SimulMisc and AutoCloseValue show defaults, 3 and 5, that are
    // absent from the fixture.
    void controls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");

        QTest::newRow("plain box") << "StartMinimized" << "StartMinimized" << "1" << "0" << "0";
        QTest::newRow("box of another name") << "MinimizeInstead" << "MinimizeClose" << "1" << "0" << "0";
        QTest::newRow("tray through its setter") << "MinimizeTray" << "MinimizeTray" << "1" << "0" << "0";
        QTest::newRow("priority 100 shows Normal") << "DownloadPriority" << "DownloadPriority" << "2" << "2" << "3";
        QTest::newRow("priority item 0 is 1") << "DownloadPriority" << "DownloadPriority" << "2" << "0" << "1";
        QTest::newRow("thread priority is the index") << "DownPriority" << "ThreadPriority" << "1" << "5" << "5";
        QTest::newRow("history limit") << "LimitHistory" << "LimitHistory" << "50" << "20" << "20";
        QTest::newRow("error wait") << "ErrorWait" << "ErrorWait" << "10" << "9" << "9";
        QTest::newRow("simultaneous HTTP") << "SimulHttp" << "DownHttp/MaxDownloads" << "7" << "12" << "12";
        QTest::newRow("simultaneous misc default") << "SimulMisc" << "DownMisc/MaxDownloads" << "3" << "4" << "4";
        QTest::newRow("hint box") << "HintSpamKilled" << "HintSpamKilled" << "1" << "0" << "0";
        QTest::newRow("close delay always") << "AutoCloseValue" << "AutoCloseDelay" << "5" << "8" << "8";
        QTest::newRow("confirmation") << "ConfDelHist" << "ConfHistory" << "1" << "0" << "0";
        QTest::newRow("robots") << "SupportRobot" << "SupportRobot" << "0" << "1" << "-1";
        QTest::newRow("antivirus program") << "AntivirusFileEdit" << "Antivirus" << "" << "/usr/bin/scan" << "/usr/bin/scan";
        QTest::newRow("antivirus parameters") << "AntivirusParams" << "AntivirusParams" << "--scan \"%file%\""
                                              << "-q \"%file%\" %directory%" << "-q \"%file%\" %directory%";
        QTest::newRow("antivirus extensions") << "AntivirusExt" << "AntiExtensions" << "" << ".bin"
                                              << ".bin";
    }

    void controls()
    {
        QFETCH(QString, control);
        QFETCH(QString, setting);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        Rig rig;
        rig.open();
        // Each row builds a fresh Rig, so values written by one row never reach another.
        QWidget *w = rig.child<QWidget>(control.toLatin1().constData());
        QCOMPARE(controlValue(w), shown);
        setControl(w, typed);
        rig.Dialog->WriteSettings();
        QCOMPARE(storedValue(rig.options(), setting), stored);
    }

    // One option serves both controls: 0 leaves the box off and the spin box disabled, and any
    // other value checks the box and fills the spin box.
    void boxAndSpin()
    {
        Rig rig;
        rig.open();
        auto *box = rig.child<QCheckBox>("AutoDownloads");
        auto *spin = rig.child<QSpinBox>("AutoDownSpin");
        QVERIFY(!box->isChecked());
        QVERIFY(!spin->isEnabled());
        box->click();
        QVERIFY(spin->isEnabled());
        spin->setValue(7);
        rig.Dialog->WriteSettings();
        QCOMPARE(rig.options().GetInt(optAutoDownloads), 7);
        rig.Dialog->ReadSettings();
        QVERIFY(box->isChecked());
        QCOMPARE(spin->value(), 7);
        box->click();
        rig.Dialog->WriteSettings();
        // Clearing the box stores 0 and drops the 7 in the spin box.
        QCOMPARE(rig.options().GetInt(optAutoDownloads), 0);
    }

    void speedLimits()
    {
        Rig rig;
        rig.open();
        QVERIFY(!rig.child<QCheckBox>("HttpSpeed")->isChecked());
        QVERIFY(!rig.child<QSpinBox>("HttpSpeedVal")->isEnabled());
        rig.Dialog->WriteSettings();
        // Not limiting: HTTP keeps its stored speed, Misc stores 0.
        QCOMPARE(rig.options().GetSectionInt(QStringLiteral("DownHttp"), QStringLiteral("MaxSpeed"), -1), 55);
        QCOMPARE(rig.options().GetSectionInt(QStringLiteral("DownMisc"), QStringLiteral("MaxSpeed"), -1), 0);
        // The fixture has no DownFtp section, so checking the box must create the section with
        // both values.
        rig.child<QCheckBox>("FtpSpeed")->click();
        rig.child<QSpinBox>("FtpSpeedVal")->setValue(120);
        rig.Dialog->WriteSettings();
        QVERIFY(rig.options().GetSectionBool(QStringLiteral("DownFtp"), QStringLiteral("LimitSpeed"), false));
        QCOMPARE(rig.options().GetSectionInt(QStringLiteral("DownFtp"), QStringLiteral("MaxSpeed"), -1), 120);
    }

    void downloadFolder()
    {
        Rig rig;
        rig.options().SetStr(optDownloadDir, QStringLiteral("/data/down"));
        rig.open();
        auto *always = rig.child<QRadioButton>("AlwaysUseRadio");
        auto *folder = rig.child<TPathEdit>("DownloadDirectory");
        QVERIFY(always->isChecked());
        // The folder is shown with a trailing slash added.
        QCOMPARE(folder->text(), QStringLiteral("/data/down/"));
        QVERIFY(folder->isEnabled());
        rig.child<QRadioButton>("RememberLastRadio")->click();
        QVERIFY(!folder->isEnabled());
        rig.Dialog->WriteSettings();
        QVERIFY(rig.options().GetBool(optRememberDir));
    }

    // The antivirus box takes a program only: another file picked in the
    // file box is left out and the user is told.
    void antivirusTakesOnlyAProgram()
    {
        Rig rig;
        // The chooser scope answers the next file dialog with the path passed to answer.
        ChooserScope chooser;
        rig.open();
        auto *antivirus = rig.child<TPathEdit>("AntivirusFileEdit");
        const QString text = rig.Scope.Folder.filePath(QStringLiteral("notes.txt"));
        const QString scanner = rig.Scope.Folder.filePath(QStringLiteral("scanner"));
        QVERIFY(writeFile(text, "x"));
        QVERIFY(writeFile(scanner, "x"));
        // Only scanner gets the owner execute bit, which is what separates it from notes.txt.
        QVERIFY(QFile::setPermissions(scanner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        chooser->answer(text);
        antivirus->button()->click();
        QVERIFY(antivirus->text().isEmpty());
        QCOMPARE(rig.Windows->Messages, QStringList{text + QStringLiteral(" is not a program.")});
        chooser->answer(scanner);
        antivirus->button()->click();
        QCOMPARE(antivirus->text(), scanner);
        // The accepted program adds no second message.
        QCOMPARE(rig.Windows->Messages.size(), 1);
    }

    // OK refuses a typed folder that can be neither made nor written, says
    // why on the page, and takes one that can be made.
    void downloadFolderMustTakeFiles()
    {
        Rig rig;
        QTemporaryDir home;
        rig.options().SetStr(optDownloadDir, home.path());
        rig.open();
        // The test starts on another page so that the refusal's jump to the Downloads page can be
        // seen.
        rig.Dialog->SelectPage(QStringLiteral("hints"));
        auto *folder = rig.child<TPathEdit>("DownloadDirectory");
        // Nothing can be created under /proc, so this folder can be neither made nor written.
        folder->setText(QStringLiteral("/proc/no-such-folder/files"));
        rig.child<QPushButton>("OkButton")->click();
        QCOMPARE(rig.Dialog->result(), int(QDialog::Rejected));
        QCOMPARE(rig.Windows->Messages, QStringList(Strings::formatText(Strings::ErrorFolder, {folder->text()})));
        QCOMPARE(rig.Dialog->ActivePageName(), QStringLiteral("DOWNLOADS"));
        // After the refusal, the stored folder is still the old one.
        QCOMPARE(rig.options().GetStr(optDownloadDir), home.path());

        // The folder does not exist yet but can be made, so OK is accepted. GetDir returns it with
        // a trailing slash.
        folder->setText(home.filePath(QStringLiteral("made/later")));
        rig.child<QPushButton>("OkButton")->click();
        QCOMPARE(rig.Dialog->result(), int(QDialog::Accepted));
        QCOMPARE(rig.Windows->Messages.size(), 1);
        QCOMPARE(rig.options().GetDir(optDownloadDir), home.filePath(QStringLiteral("made/later/")));
    }

    void monitorLists()
    {
        Rig rig;
        rig.open();
        // Types are split on spaces as well as line breaks, so "a b\nc" gives three items. Blank
        // lines in the ignore list are dropped.
        rig.child<QPlainTextEdit>("MonitorTypes")->setPlainText(QStringLiteral("a b\nc"));
        rig.child<QPlainTextEdit>("MonitorIgnore")->setPlainText(QStringLiteral("one.example\n\ntwo.example"));
        rig.Dialog->WriteSettings();
        QCOMPARE(rig.options().ExtList.items(), QStringList({"a", "b", "c"}));
        QCOMPARE(rig.options().IgnoreList.items(), QStringList({"one.example", "two.example"}));
        rig.Dialog->ReadSettings();
        // The list is read back as one item per line, without the blank line that was typed.
        QCOMPARE(rig.child<QPlainTextEdit>("MonitorIgnore")->toPlainText(), QStringLiteral("one.example\ntwo.example"));
    }

    void loggingWarning()
    {
        Rig rig;
        rig.options().SetBool(optDetailLog, true);
        rig.open();
        auto *box = rig.child<QCheckBox>("ExtendedLog");
        QVERIFY(box->isChecked());
        QVERIFY(rig.Windows->Asked.isEmpty());
        // The question is asked only when logging is turned on.
        box->click();  // off: no question
        QVERIFY(rig.Windows->Asked.isEmpty());
        rig.Windows->Answer = false;
        box->click();
        // A "no" answer undoes the click, so the box stays off.
        QCOMPARE(rig.Windows->Asked, QStringList(Strings::LogWarning));
        QVERIFY(!box->isChecked());
        rig.Windows->Answer = true;
        box->click();
        QVERIFY(box->isChecked());
    }

    void antivirusArguments()
    {
        Rig rig;
        rig.open();
        rig.child<QLineEdit>("AntivirusParams")->setText(QStringLiteral("--log \"my log.txt\"  %file%"));
        rig.Dialog->WriteSettings();
        // Quotes group "my log.txt" into one argument, the double space gives no empty argument,
        // and %file% becomes the path with its space kept.
        QCOMPARE(TSHistoryItem::AntivirusArguments(rig.options().GetStr(optAntivirusParams), QStringLiteral("/d/a b.zip")),
                 QStringList({"--log", "my log.txt", "/d/a b.zip"}));
    }

    void skins_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        // The combo boxes hold an empty built-in entry plus one entry per skin folder, Blue and
        // Green, so three items. A stored name matches its folder regardless of case, and an
        // unknown name selects the empty entry.
        QTest::newRow("letter case ignored") << "blue" << "Blue";
        QTest::newRow("empty is the built-in look") << "" << "";
        QTest::newRow("unknown shows the built-in look") << "Gone" << "";
    }

    void skins()
    {
        QFETCH(QString, current);
        QFETCH(QString, selected);
        Rig rig;
        // Each kind of skin has its own folder under Skins, and each folder holds both skins.
        for (const char *kind : {"Tray", "ToolBars", "Drop", "Downloads"}) {
            QDir(rig.Scope.Folder.path()).mkpath(QStringLiteral("Skins/%1/Blue").arg(QLatin1String(kind)));
            QDir(rig.Scope.Folder.path()).mkpath(QStringLiteral("Skins/%1/Green").arg(QLatin1String(kind)));
        }
        TSkins &skins = *rig.Scope->Skins;
        skins.Tray = skins.Bars = skins.Drop = skins.Down = current;
        rig.open();
        for (const char *box : {"TrayIconsBox", "ToolBarsBox", "DropBoxes", "DownSkinBoxes"}) {
            auto *combo = rig.child<QComboBox>(box);
            QCOMPARE(combo->count(), 3);
            QCOMPARE(combo->itemText(0), QString());
            QCOMPARE(combo->currentText(), selected);
        }
        rig.child<QComboBox>("DropBoxes")->setCurrentText(QStringLiteral("Green"));
        rig.child<QComboBox>("DownSkinBoxes")->setCurrentText(QStringLiteral("Green"));
        rig.Dialog->WriteSettings();
        QCOMPARE(skins.Drop, QStringLiteral("Green"));
        QCOMPARE(skins.Down, QStringLiteral("Green"));
        // Tray was not touched, yet it is written back as the entry shown, so "blue" becomes
        // "Blue" and "Gone" becomes empty.
        QCOMPARE(skins.Tray, selected);
    }

    void cancelLeavesFile()
    {
        Rig rig;
        const QByteArray before = readFile(rig.optionsFile());
        // This runs once the dialog is open; Escape rejects it after a box has been cleared.
        answerNextDialog([](QDialog *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("StartMinimized"))->setChecked(false);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // ShowOptions returns true even when the dialog is cancelled, and afterwards the global
        // dialog pointer is null again.
        QVERIFY(TfoOptions::ShowOptions());
        QVERIFY(!foOptions);
        // The cancelled change reaches neither Options.xml, which must match byte for byte, nor
        // the options in memory.
        QCOMPARE(readFile(rig.optionsFile()), before);
        QVERIFY(rig.options().GetBool(optStartMinimized));
    }

    void okOrder()
    {
        Rig rig;
        // Without the file, the windows' log line reports whether OK has written it again by the
        // time they are updated.
        QFile::remove(rig.optionsFile());
        answerNextDialog([](QDialog *dialog) {
            Sucker->Log(QStringLiteral("windows:shown"));
            dialog->findChild<QCheckBox *>(QStringLiteral("StartMinimized"))->setChecked(false);
            dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        });
        QVERIFY(TfoOptions::ShowOptions(QStringLiteral("hints")));
        // Everything after the plug-in's creation must come in order: its options are loaded and
        // saved, the dialog is shown, then OK saves, notifies the plug-in, saves again, and
        // updates the windows last, with the file already written.
        QCOMPARE(rig.calls().mid(rig.calls().indexOf(QStringLiteral("tool:created")) + 1),
                 QStringList({"tool:LoadOptions", "tool:SaveOptions", "windows:shown", "tool:SaveOptions",
                              "tool:OptionsChanged", "tool:SaveOptions", "windows:updateFromOptions after save"}));
        XmlDocument saved;
        QVERIFY(saved.loadFromFile(rig.optionsFile()));
        QCOMPARE(saved.root()->childValue(QStringLiteral("StartMinimized")), QStringLiteral("0"));
    }

    void secondRequest()
    {
        Rig rig;
        bool again = true;
        QString page;
        // Within the handler, the first dialog is still open when the second request arrives.
        answerNextDialog([&](QDialog *dialog) {
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("StartMinimized"));
            box->setChecked(false);
            rig.options().SetBool(optStartMinimized, true);
            // The open dialog is only brought forward on the wanted page.
            again = TfoOptions::ShowOptions(QStringLiteral("antivirus"));
            page = foOptions->ActivePageName();
            QVERIFY(!box->isChecked());
            dialog->reject();
        });
        QVERIFY(TfoOptions::ShowOptions(QStringLiteral("speed")));
        QVERIFY(!again);
        QCOMPARE(page, QStringLiteral("ANTIVIRUS"));
    }
};

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
