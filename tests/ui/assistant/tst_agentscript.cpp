/*
 * Checks the assistant's script player, TAgentScript, against a FakeCharacter that records every
 * call it receives. The player walks say, action and case items, turns questions into balloons of
 * choices, aims moves at controls of its form, and is reached by language and page through the
 * controller. Rig gives each test a player and fake in a temporary program folder; the test writes
 * a script there, plays it, feeds the fake's balloon and command events, then compares the
 * recorded calls and the log. WindowRig copies the shipped scripts and opens each window listed by
 * assistantWindows(), so that F1 and every shipped tour can be checked in English and French.
 * manualHas() checks the manual references those tours and the manual pages make.
 */
#include "common/controllerscope.h"
#include "common/uiwindowsscope.h"
#include "contract/downloadproperties.h"
#include "contract/downloadtexts.h"
#include "core/sivano.h"
#include "core/engine/project.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "ui/application.h"
#include "ui/assistant/agentquestion.h"
#include "ui/assistant/agentscript.h"
#include "ui/assistant/qtcharacter.h"
#include "ui/forms/addagain.h"
#include "ui/forms/adddownload.h"
#include "ui/forms/addfilter.h"
#include "ui/forms/addpopup.h"
#include "ui/forms/addspam.h"
#include "ui/forms/addurls.h"
#include "ui/forms/categories.h"
#include "ui/forms/droptarget.h"
#include "ui/forms/main.h"
#include "ui/forms/newjob.h"
#include "ui_newjob.h"
#include "ui/forms/options.h"
#include "ui/forms/projectproperties.h"
#include "ui/forms/resume.h"
#include "ui/forms/scheduler.h"
#include "ui/forms/stats.h"
#include "ui/uiwindowservices.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "testpaths.h"

namespace {

// A character that writes down what it is asked to do. Requests complete
// at once unless held; its events are sent by the test.
class FakeCharacter : public AgentCharacter
{
    Q_OBJECT

public:
    // The flag is only stored; nothing in the fake acts on it.
    bool isConnected() const override { return m_connected; }
    void setConnected(bool connected) override { m_connected = connected; }
    // The call is recorded even when loading is refused, but only a Loadable fake remembers the
    // name, so hasCharacter() stays false after a refused load.
    bool load(const QString &name) override
    {
        if (Loadable)
            m_loaded = name;
        Calls.append(QStringLiteral("load ") + name);
        return Loadable;
    }
    // The call is always recorded; the loaded name is forgotten only when it matches, so unloading
    // another name leaves the character loaded.
    void unload(const QString &name) override
    {
        if (name == m_loaded)
            m_loaded.clear();
        Calls.append(QStringLiteral("unload ") + name);
    }
    // An empty loaded name never matches, so before any successful load every name, the empty one
    // included, reports no character.
    bool hasCharacter(const QString &name) const override { return !m_loaded.isEmpty() && name == m_loaded; }
    // The fast flag is written as 1 or 0, which is the form the expected call lists compare
    // against, e.g. "show 1" for fast="True".
    AgentRequestPtr show(bool fast) override { return request(QStringLiteral("show %1").arg(fast)); }
    AgentRequestPtr hide(bool fast) override { return request(QStringLiteral("hide %1").arg(fast)); }
    AgentRequestPtr play(const QString &animation) override { return request(QStringLiteral("play ") + animation); }
    // Speech and moves return no request, so the player has nothing to wait on for them; they are
    // only recorded.
    void speak(const QString &text) override { Calls.append(QStringLiteral("speak ") + text); }
    void moveTo(int x, int y, int speed) override { Calls.append(QStringLiteral("move %1,%2,%3").arg(x).arg(y).arg(speed)); }
    QRect geometry() const override { return Geometry; }
    int languageId() const override { return m_language; }
    void setLanguageId(int id) override { m_language = id; }
    // Sound and idle settings are accepted and ignored; no test looks at them.
    void setSoundEffectsOn(bool) override {}
    void setIdleOn(bool) override {}
    void removeAllCommands() override { Commands.clear(); }
    void setCommandsVoice(const QString &) override {}
    // Each command is kept as "name=caption"; the voice text and both flags are dropped, so
    // questionBalloonLayout compares only names and captions.
    void addCommand(const QString &name, const QString &caption, const QString &, bool, bool) override
    {
        Commands.append(name + QLatin1Char('=') + caption);
    }
    void removeCommand(const QString &name) override
    {
        // Matching on the name followed by '=' keeps a command such as "One" when a shorter name
        // that is its prefix is removed.
        Commands.removeIf([&](const QString &c) { return c.startsWith(name + QLatin1Char('=')); });
    }

    // std::exchange empties Pending before any request completes, so requests added while
    // completing land in the new list and are not touched by this loop.
    void completeAll()
    {
        for (const AgentRequestPtr &r : std::exchange(Pending, {}))
            r->complete();
    }
    // The character's events reach the player on the next turn of the loop.
    void balloonGone()
    {
        // Emitted like the real character's signal; processEvents then lets queued handling in the
        // player run before the test checks the calls.
        emit balloonHidden();
        QCoreApplication::processEvents();
    }
    void pick(const QString &name)
    {
        // The name given is the command's name as registered with addCommand(), e.g. "Go" or
        // "One", not its caption.
        emit commandChosen(name);
        QCoreApplication::processEvents();
    }

    // Every load, unload, request, speech and move in the order made; tests compare it whole, by
    // count or by its last entry.
    QStringList Calls;
    // Registered commands as "name=caption", in the order they were added.
    QStringList Commands;
    // Requests held while HoldRequests is true; they finish only through completeAll().
    QList<AgentRequestPtr> Pending;
    bool HoldRequests = false;
    bool Loadable = true;
    // What geometry() reports; the balloon placement tests derive expected positions from these
    // numbers.
    QRect Geometry{100, 100, 120, 140};

private:
    // Each request is recorded, made fresh, and either completed before it is returned or held in
    // Pending for the test to finish later.
    AgentRequestPtr request(const QString &call)
    {
        Calls.append(call);
        auto r = std::make_shared<AgentRequest>();
        if (HoldRequests)
            Pending.append(r);
        else
            r->complete();
        return r;
    }

    // The connection flag, the one loaded name (empty when none) and the speech language id as
    // last set by the player.
    bool m_connected = false;
    QString m_loaded;
    int m_language = 0;
};

// Starts at the question "ask" with three choices; Three has no Next, and the registered global
// command Go jumps to "far", which leads on to a second question "again" with a single choice.
const QByteArray QuestionScript = R"(<S Start="ask">
  <Register><Go Value="Go there" Action="far"/></Register>
  <ask Type="case" Text="Which?">
    <One Text="A" Oral="one" Next="first"/>
    <Two Text="A much longer caption than the others" Oral="two" Next="second"/>
    <Three Text="Middling caption" Oral="three"/>
  </ask>
  <first Type="say" Text="First"/>
  <second Type="say" Text="Second" Next="again"/>
  <again Type="case" Text="Again?">
    <Yes Text="Yes" Oral="yes" Next="first"/>
  </again>
  <far Type="say" Text="Far" Next="again"/>
</S>)";

// A player with a fake character in a temporary program folder whose
// scripts the test writes.
class Rig
{
public:
    // Logging is turned on so tests can search Scope.log(); the raw pointer is taken before the
    // fake's ownership moves into the player and stays valid as long as Player does.
    Rig()
    {
        Scope->Options->SetBool(optUseLog, true);
        auto fake = std::make_unique<FakeCharacter>();
        Character = fake.get();
        Player = std::make_unique<TAgentScript>(std::move(fake));
    }
    // The player, and with it the fake character, is destroyed before the controller scope it was
    // built under.
    ~Rig()
    {
        Player.reset();
    }

    // Writes Mentorix/<language>/<page>.xml under the scope's folder; a language such as "." or
    // "English/a" lets tests place files where unchecked path joins would land. A failed open is
    // not reported, but the path is still returned.
    QString write(const QByteArray &xml, const QString &page = QStringLiteral("Page"),
                  const QString &language = QStringLiteral("English"))
    {
        QDir().mkpath(Scope.Folder.filePath(QStringLiteral("Mentorix/") + language));
        const QString file = Scope.Folder.filePath(QStringLiteral("Mentorix/%1/%2.xml").arg(language, page));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(xml);
        return file;
    }
    // The form is the window the script belongs to; move actions aim at its controls, and the
    // script ends when it closes.
    void play(const QByteArray &xml, QWidget *form = nullptr)
    {
        Player->Script = write(xml);
        Player->ExecuteScript(form);
    }
    // Plays the question script up to its first balloon of choices.
    TfoAgentQuestion *ask()
    {
        // The first balloon going after the question text is what brings up the balloon of
        // choices; before it Question is still null.
        play(QuestionScript);
        Character->balloonGone();
        return Player->Question;
    }
    // The calls that show on screen.
    QStringList acts() const
    {
        // Loads are left out so expected lists need not repeat them; unloads stay, since the walks
        // rows expect them.
        QStringList shown;
        for (const QString &call : Character->Calls) {
            if (!call.startsWith(QLatin1String("load")))
                shown.append(call);
        }
        return shown;
    }

    // Declared before Character and Player, so it is destroyed after both.
    ControllerScope Scope;
    FakeCharacter *Character = nullptr;
    std::unique_ptr<TAgentScript> Player;
};

// The radio buttons of a question balloon, in order.
QList<QRadioButton *> choices(TfoAgentQuestion *balloon)
{
    // findChildren searches recursively, so radio buttons nested below other widgets of the
    // balloon are counted too.
    return balloon->findChildren<QRadioButton *>();
}


// The assistant's scripts and the manual as they ship.
const QString ShippedFolder = QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder");

// The manual folder of a script language.
QString manualFolder(const QString &language)
{
    // Only "English" maps to the English manual; any other name, an unknown one included, maps to
    // the French folder.
    return ShippedFolder + (language == QLatin1String("English") ? QStringLiteral("/Help/en/") : QStringLiteral("/Help/fr/"));
}

// Whether a manual reference ("page.html" or "page.html#part") names a page
// of that folder and, with a part, an element of that id in it.
bool manualHas(const QString &folder, const QString &reference, QString *why)
{
    // The text before the first '#' is the page and everything after it the part;
    // "guide.html#tools" gives page "guide.html" and part "tools", while a reference without '#'
    // gives an empty part.
    const QString page = reference.section(QLatin1Char('#'), 0, 0);
    const QString part = reference.section(QLatin1Char('#'), 1);
    QFile file(folder + page);
    // An empty page (a bare "#part") or a page containing '/' is refused before any open, so a
    // reference can only name a file directly inside the folder.
    if (page.isEmpty() || page.contains(QLatin1Char('/')) || !file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no page ") + folder + page;
        return false;
    }
    // The part is found by a plain text search for id="part" anywhere in the page, not by parsing
    // the HTML.
    if (!part.isEmpty() && !QString::fromUtf8(file.readAll()).contains(QStringLiteral("id=\"%1\"").arg(part))) {
        *why = QStringLiteral("no part %1 in %2").arg(part, file.fileName());
        return false;
    }
    return true;
}

// A controller whose program folder holds the shipped scripts, with the
// program's windows; F1 in them is recorded, not played.
class WindowRig
{
public:
    // The scope is given the HTTP and FTP protocol libraries by file name, so the windows that
    // list protocols have them.
    WindowRig() : Scope({}, {QStringLiteral("HttpProtocol.so"), QStringLiteral("FtpProtocol.so")})
    {
        // Each shipped script keeps its path relative to the shipped folder:
        // ".../resources/folder/Mentorix/French/Main.xml" is copied to "Mentorix/French/Main.xml"
        // in the temporary folder.
        QDirIterator it(ShippedFolder + QStringLiteral("/Mentorix"), {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString copy = Scope.Folder.filePath(file.mid(ShippedFolder.size() + 1));
            QDir().mkpath(QFileInfo(copy).path());
            // The folder is fresh for each rig, so no earlier copy is in the way.
            QFile::copy(file, copy);
        }
        // A news server for the wizard's news pages, and no update check
        // or tip from the main window.
        QFile options(Scope.Folder.filePath(QStringLiteral("Options.xml")));
        // A failed open leaves the options file unwritten; loading it below then works from
        // whatever the file holds.
        if (options.open(QIODevice::WriteOnly))
            options.write(QStringLiteral("<?xml version=\"1.0\"?><Options><LastUpdateCheck>99999999</LastUpdateCheck>"
                                         "<TipOfTheDay>0</TipOfTheDay><DropVisible>0</DropVisible>"
                                         "<DownloadDir>%1/</DownloadDir><NntpHosts><Host Name=\"news.example\" File=\"news.grp\"/>"
                                         "</NntpHosts></Options>\n")
                              .arg(Scope.Folder.path())
                              .toUtf8());
        // Closed before loading so the written options are flushed to disk.
        options.close();
        Scope->LoadFromFile(options.fileName());
    }

    // Also exposes the recorded F1 plays and shown messages through Ui.
    UiControllerScope Scope;
    // Set only by the project properties row; it lives in the rig because the properties window is
    // handed a raw pointer to it.
    std::unique_ptr<TSProject> Project;
    // Closed before the project they may show.
    std::vector<std::unique_ptr<QWidget>> Windows;
};

// The wizard on a page: kind chosen, Next pressed so many times with the
// answers each page checks.
QWidget *openWizard(WindowRig &rig, int kind, int nexts)
{
    // Stored in rig.Windows at once, so the wizard is deleted even when a later check fails; the
    // FTP address is filled so the FTP pages accept Next.
    auto *wizard = new TfoNewJob(nullptr, QStringLiteral("http://www.example.com/"));
    rig.Windows.emplace_back(wizard);
    wizard->ui->AddFtpUrl->setText(QStringLiteral("ftp://ftp.example.com/pub/"));
    // With no kind chosen the wizard stays on its first page and no Next is pressed.
    if (kind == TfoNewJob::jkNone)
        return wizard;
    // The number of Next presses decides the page; for example a web job with three presses must
    // reach pgSite4, as its row in assistantWindows() checks.
    wizard->QuickStart(TfoNewJob::TJobKind(kind));
    for (int i = 0; i < nexts; ++i) {
        // The news pages refuse Next without a checked group, and then without a name and a
        // directory, so each is filled just before the press that leaves it.
        if (wizard->CurrentPage() == TfoNewJob::pgNntp) {
            auto *group = new QTreeWidgetItem(wizard->ui->GroupBox, {QStringLiteral("alt.example"), QStringLiteral("10")});
            group->setCheckState(0, Qt::Checked);
        }
        if (wizard->CurrentPage() == TfoNewJob::pgNntp2) {
            wizard->ui->AddNntpName->setText(QStringLiteral("example"));
            wizard->ui->AddNntpDirectory->setText(rig.Scope.Folder.filePath(QStringLiteral("example/")));
        }
        wizard->NextButtonClick();
    }
    return wizard;
}

// Every window and page the assistant has a script for, as the user meets
// it: name of the script, how to open the window there, and the page of the
// wizard expected (so that a row that did not get there fails).
struct AssistantWindow
{
    // The script page name F1 must play, and the name looked up under Mentorix/<language>/ for its
    // tour.
    const char *Script;
    // Opens the window and hands it to the rig, which owns it; the raw pointer is what the test
    // drives.
    std::function<QWidget *(WindowRig &)> Open;
    // -1 marks a row that is not a wizard page, and the current page is then not checked.
    int WizardPage = -1;
};

// Default-constructs the dialog, leaves it owned by rig.Windows and returns the pointer.
template<class Window>
std::function<QWidget *(WindowRig &)> dialog()
{
    return [](WindowRig &rig) -> QWidget * {
        rig.Windows.push_back(std::make_unique<Window>());
        return rig.Windows.back().get();
    };
}

// The captured page is a string literal, so it stays valid for as long as the table holds the
// function; settings are read before the page is selected.
std::function<QWidget *(WindowRig &)> preferences(const char *page)
{
    return [page](WindowRig &rig) -> QWidget * {
        auto *options = new TfoOptions;
        rig.Windows.emplace_back(options);
        options->ReadSettings();
        options->SelectPage(QLatin1String(page));
        return options;
    };
}

// Wraps openWizard() with the kind and number of Next presses fixed for one row.
std::function<QWidget *(WindowRig &)> wizard(int kind, int nexts)
{
    return [kind, nexts](WindowRig &rig) { return openWizard(rig, kind, nexts); };
}

// Built once, on first use; the row index is how the data rows refer to entries, and the same
// script name appears for several wizard kinds (New_Limits, New_Accepted, New_Rejected).
const std::vector<AssistantWindow> &assistantWindows()
{
    using W = TfoNewJob;
    static const std::vector<AssistantWindow> windows = {
        {"Main", [](WindowRig &rig) -> QWidget * {
             // FormCreate() is called after construction, as the program does, before the window
             // is shown.
             auto *main = new TfoMain;
             rig.Windows.emplace_back(main);
             main->FormCreate();
             return main;
         }},
        {"Main_AddDownload", dialog<TfoAddDownload>()},
        {"Main_AddAgain", dialog<TfoAddAgain>()},
        {"Main_AddUrls", dialog<TfoAddUrls>()},
        {"Main_AddPopup", dialog<TfoAddPopup>()},
        {"Main_AddFilter", dialog<TfoAddFilter>()},
        {"Main_AddSpam", dialog<TfoAddSpam>()},
        {"Main_Categories", dialog<TfoCategories>()},
        {"Main_DropTarget", dialog<TfoDropTarget>()},
        {"Main_Stats", dialog<TfoStats>()},
        {"Main_Scheduler", [](WindowRig &rig) -> QWidget * {
             // The scheduler is created by its own function; the rig takes ownership of the window
             // it returns.
             rig.Windows.emplace_back(TfoScheduler::ShowScheduler());
             return rig.Windows.back().get();
         }},
        {"Main_ProjectProp", [](WindowRig &rig) -> QWidget * {
             // A web project with one start point is created before the window so SetProject() has
             // a project to show.
             rig.Project = TSProject::Create(QStringLiteral("Web"));
             rig.Project->StartPoints->AddWeb()->Address = QStringLiteral("http://www.example.com/");
             auto *window = new TfoProjectProperties;
             rig.Windows.emplace_back(window);
             window->SetProject(rig.Project.get());
             return window;
         }},
        {"Main_Resume", dialog<TfoResume>()},
        {"Main_DownloadProperties", [](WindowRig &rig) -> QWidget * {
             // Opened by a protocol plug-in, which reaches the program
             // through the host it publishes.
             CreateSivanoCore();
             // Static, so a single texts object is shared by every run of this row.
             static TDownloadTexts texts;
             TDownloadFacts facts;
             facts.Url = QStringLiteral("http://www.example.com/file.zip");
             facts.FileName = QStringLiteral("file.zip");
             facts.Size = 1000;
             facts.Received = 400;
             // The facts describe a download of 1000 bytes with 400 received, so the properties
             // window has numbers to show.
             facts.Parts = TDownloadFacts::PartsOf(1000, {{400, -1}});
             facts.ThreadsCount = 2;
             facts.Retries = 3;
             auto *window = new TfoDownloadProperties(facts, texts, {});
             // With delete-on-close turned off, closing the window cannot delete it under the
             // unique_ptr that still owns it.
             window->setAttribute(Qt::WA_DeleteOnClose, false);
             rig.Windows.emplace_back(window);
             return window;
         }},
        {"Options_Interface", preferences("INTERFACE")},
        {"Options_History", preferences("HISTORY")},
        {"Options_Downloads", preferences("DOWNLOADS")},
        {"Options_Speed", preferences("SPEED")},
        {"Options_Monitor", preferences("MONITOR")},
        {"Options_Sounds", preferences("SOUNDS")},
        {"Options_Project", preferences("PROJECTS")},
        {"Options_Messages", preferences("MESSAGES")},
        {"Options_Confirmations", preferences("CONFIRMATIONS")},
        {"Options_Hotkeys", preferences("HOTKEYS")},
        {"Options_Virus", preferences("ANTIVIRUS")},
        {"Options_Plugins", preferences("PLUGINS")},
        {"Options_Skins", preferences("SKINS")},
        {"Options_Filters", preferences("FILTERS")},
        {"Options_Popups", preferences("POPUPS")},
        {"Options_Spams", preferences("SPAMS")},
        {"Options_Http", preferences("HTTP")},
        {"Options_Ftp", preferences("FTP")},
        {"Options_Nntp", preferences("NNTP")},
        {"Options_Remote", preferences("REMOTE")},
        {"Options_RemPop", preferences("REMOTEPOP")},
        {"Options_HttpProxy", preferences("HTTPPROXY")},
        {"Options_FtpProxy", preferences("FTPPROXY")},
        {"New_Choose", wizard(W::jkNone, 0), W::pgChoose},
        {"New_Down", wizard(W::jkDownload, 0), W::pgDown},
        {"New_Site", wizard(W::jkWeb, 0), W::pgSite},
        {"New_Site2", wizard(W::jkWeb, 1), W::pgSite2},
        {"New_Site3", wizard(W::jkWeb, 2), W::pgSite3},
        {"New_Limits", wizard(W::jkWeb, 3), W::pgSite4},
        {"New_Accepted", wizard(W::jkWeb, 4), W::pgSite5},
        {"New_Rejected", wizard(W::jkWeb, 5), W::pgSite6},
        {"New_Ftp1", wizard(W::jkFtp, 0), W::pgFtp1},
        {"New_Ftp2", wizard(W::jkFtp, 1), W::pgFtp2},
        {"New_Limits", wizard(W::jkFtp, 2), W::pgFtp3},
        {"New_Accepted", wizard(W::jkFtp, 3), W::pgFtp4},
        {"New_Rejected", wizard(W::jkFtp, 4), W::pgFtp5},
        {"New_Nntp1", wizard(W::jkNews, 0), W::pgNntp},
        {"New_Nntp2", wizard(W::jkNews, 1), W::pgNntp2},
        {"New_Limits", wizard(W::jkNews, 2), W::pgNntp3},
    };
    // Returned by reference to the static table, so the data function and the test read the same
    // rows.
    return windows;
}

} // namespace

class TestAgentScript : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function; qobject_cast picks out question balloons only
    // and leaves other top-level widgets alone.
    void cleanup()
    {
        // Balloons left open by a test go before the next one.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfoAgentQuestion *>(w))
                delete w;
        }
    }

    // Each row is a script, the events fed to it in order ("balloon", "command:<name>" or
    // "rerun"), the calls expected on screen, and a text the log must contain, where empty means
    // the log must show no "Unable".
    void walks_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("logged");

        // Without Next the walk stops once the balloon is gone, so item b, though present, never
        // plays.
        QTest::newRow("say without Next ends after its balloon")
            << QByteArray(R"(<S Start="a"><a Type="say" Text="Hi"/><b Type="say" Text="Never"/></S>)")
            << QStringList{"balloon"} << QStringList{"speak Hi"} << QString();
        QTest::newRow("say goes on at Next once its balloon is gone")
            << QByteArray(R"(<S Start="a"><a Type="say" Text="Hi" Next="b"/><b Type="say" Text="There"/></S>)")
            << QStringList{"balloon"} << QStringList{"speak Hi", "speak There"} << QString();
        // With no Start nothing is spoken, yet the character is still loaded once, as the load
        // count in walks() requires.
        QTest::newRow("root without Start plays nothing")
            << QByteArray(R"(<S><a Type="say" Text="Hi"/></S>)") << QStringList{} << QStringList{} << QString();
        // Attribute names are compared case-sensitively: "start" is not read as Start.
        QTest::newRow("names match exactly")
            << QByteArray(R"(<S start="a"><a Type="say" Text="Hi"/></S>)") << QStringList{} << QStringList{} << QString();
        // A Start naming no item is caught before anything is spoken; the character is unloaded
        // and the reason logged.
        QTest::newRow("missing Start item unloads and is logged")
            << QByteArray(R"(<S Start="nowhere"><a Type="say" Text="Hi"/></S>)") << QStringList{}
            << QStringList{"unload Merlin"} << QStringLiteral("Unable to find item nowhere");
        // A bad Next is found only after the balloon goes, so the speech comes first; the log
        // shows it in its exception form.
        QTest::newRow("missing Next unloads and is logged")
            << QByteArray(R"(<S Start="a"><a Type="say" Text="Hi" Next="gone"/></S>)") << QStringList{"balloon"}
            << QStringList{"speak Hi", "unload Merlin"} << QStringLiteral("EXCEPTION: TAgentScriptError => Unable to find item gone");
        // Action items do not wait for a balloon, so the whole chain runs from one play;
        // fast="True" gives 1, while fast="maybe" and a missing fast both give 0.
        QTest::newRow("actions run on at once")
            << QByteArray(R"(<S Start="a">
                 <a Type="action" Value="show" fast="True" Next="b"/>
                 <b Type="action" Value="animate" Animation="Greet" Next="c"/>
                 <c Type="action" Value="hide" fast="maybe" Next="d"/>
                 <d Type="action" Value="show" Next="e"/>
                 <e Type="say" Text="Done"/></S>)")
            << QStringList{} << QStringList{"show 1", "play Greet", "hide 0", "show 0", "speak Done"} << QString();
        // No unload is expected, so an unknown action stops the walk without unloading the
        // character.
        QTest::newRow("unknown action value ends the script")
            << QByteArray(R"(<S Start="a"><a Type="action" Value="dance" Next="b"/><b Type="say" Text="Never"/></S>)")
            << QStringList{} << QStringList{} << QString();
        QTest::newRow("unknown type ends the script")
            << QByteArray(R"(<S Start="a"><a Type="sing" Next="b"/><b Type="say" Text="Never"/></S>)")
            << QStringList{} << QStringList{} << QString();
        // Quit unloads at once and b never plays; playing again loads the character a second time
        // and quits again, hence two unloads and two loads.
        QTest::newRow("quit unloads, a new script loads again")
            << QByteArray(R"(<S Start="a"><a Type="action" Value="quit" Next="b"/><b Type="say" Text="Never"/></S>)")
            << QStringList{"rerun"} << QStringList{"unload Merlin", "unload Merlin"} << QString();
        // Choosing the registered command while the first balloon is up jumps straight to c, so b
        // never plays.
        QTest::newRow("a global command jumps to its action")
            << QByteArray(R"(<S Start="a"><Register><Hop Value="Hop" Action="c"/></Register>
                 <a Type="say" Text="Hi" Next="b"/><b Type="say" Text="Never"/><c Type="say" Text="Jumped"/></S>)")
            << QStringList{"command:Hop"} << QStringList{"speak Hi", "speak Jumped"} << QString();
        // A truncated file fails to read; the log shows it under "Assistant: Script" and the
        // character is never loaded.
        QTest::newRow("a broken file is logged")
            << QByteArray("<S Start=\"a\"><a Type=\"say\"") << QStringList{} << QStringList{}
            << QStringLiteral("Assistant: Script");
    }

    // Events are replayed in the row's order after the script is started; anything not named as an
    // event does not happen.
    void walks()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);
        QFETCH(QString, logged);

        Rig rig;
        rig.play(script);
        for (const QString &event : events) {
            if (event == QLatin1String("balloon"))
                rig.Character->balloonGone();
            else if (event.startsWith(QLatin1String("command:")))
                rig.Character->pick(event.mid(8));
            else if (event == QLatin1String("rerun"))
                rig.Player->ExecuteScript(nullptr);
        }
        QCOMPARE(rig.acts(), expected);
        // A file that does not read never reaches the character.
        const int loads = logged.startsWith(QLatin1String("Assistant: Script")) ? 0 : events.contains("rerun") ? 2 : 1;
        QCOMPARE(rig.Character->Calls.count(QStringLiteral("load Merlin")), loads);
        // With no logged text expected, only the absence of "Unable" is checked, not an empty log.
        if (logged.isEmpty())
            QVERIFY(!rig.Scope.log().contains(QLatin1String("Unable")));
        else
            QVERIFY2(rig.Scope.log().contains(logged), qPrintable(rig.Scope.log()));
    }

    // The two show actions point at each other; the player stops after MaxItemsPerRun items in one
    // run, and the logged text ties that bound to 1000.
    void actionCycleStopsAtTheBound()
    {
        Rig rig;
        rig.play(R"(<S Start="a"><a Type="action" Value="show" Next="b"/><b Type="action" Value="show" Next="a"/></S>)");
        QCOMPARE(rig.Character->Calls.count(QStringLiteral("show 0")), TAgentScript::MaxItemsPerRun);
        QVERIFY(rig.Scope.log().contains(QLatin1String("stopped after 1000 steps")));
    }

    // A character that refuses to load gets no calls beyond the load and leaves no "Assistant"
    // entry in the log.
    void withoutCharacterNothingPlays()
    {
        Rig rig;
        rig.Character->Loadable = false;
        rig.play(R"(<S Start="a"><a Type="say" Text="Hi"/></S>)");
        QCOMPARE(rig.acts(), QStringList());
        QVERIFY(!rig.Scope.log().contains(QLatin1String("Assistant")));

        // A player built with no character at all plays nothing and reports no character loaded.
        TAgentScript bare(nullptr);
        bare.Script = rig.write(R"(<S Start="a"><a Type="say" Text="Hi"/></S>)");
        bare.ExecuteScript(nullptr);
        QVERIFY(!bare.CharacterLoaded);
    }

    // Language names are matched exactly as written, so "French" with a capital gets the same id
    // as an unknown language.
    void speechLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("id");
        QTest::newRow("french") << "french" << 0x040C;
        QTest::newRow("hungarian") << "hungarian" << 0x040E;
        QTest::newRow("catalan shares spanish") << "catalan" << 0x0C0A;
        QTest::newRow("unknown") << "klingon" << 0x0409;
        QTest::newRow("compared exactly") << "French" << 0x0409;
    }

    void speechLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, id);
        QCOMPARE(TAgentScript::SpeechLanguageId(language), id);
    }

    // Through the controller: French falls back to the English page and
    // speaks French.
    void controllerPlaysThroughTheWindows()
    {
        // Only the English Main page is written, so with French chosen the controller has to fall
        // back to it; the player is installed in the window services that the controller then
        // owns.
        Rig rig;
        rig.write(R"(<S Start="a"><a Type="say" Text="Hello"/></S>)", QStringLiteral("Main"));
        auto windows = std::make_unique<UiWindowServices>();
        // Raw pointers are kept before ownership of the services and of the fake moves away, so
        // both can still be checked afterwards.
        UiWindowServices *ui = windows.get();
        auto fake = std::make_unique<FakeCharacter>();
        FakeCharacter *character = fake.get();
        ui->setAgentScript(std::make_unique<TAgentScript>(std::move(fake)));
        rig.Scope.Controller->SetWindowServices(std::move(windows));
        rig.Scope.Controller->Options->SetStr(optLanguage, QStringLiteral("French"));
        QWidget form;
        rig.Scope.Controller->ExecAgent(QStringLiteral("Main"), &form);
        // The character is loaded and speaks the English text, while its speech language is the
        // French row's id from speechLanguage_data.
        QCOMPARE(character->Calls, (QStringList{"load Merlin", "speak Hello"}));
        QCOMPARE(character->languageId(), 0x040C);
        // The form passed to ExecAgent becomes the player's form.
        QCOMPARE(ui->agentScript()->Form.data(), &form);
    }

    // Each row is a page or language that, joined to the script folder unchecked, would leave
    // Mentorix/<language>/ or name no file.
    void pathsStayInTheScriptFolder_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        QTest::newRow("page climbs") << "English" << "../x";
        QTest::newRow("page with a folder") << "English" << "a/b";
        QTest::newRow("page with a backslash") << "English" << "a\\b";
        QTest::newRow("page is ..") << "English" << "..";
        QTest::newRow("empty page") << "English" << "";
        QTest::newRow("language climbs") << "../Languages" << "English";
        QTest::newRow("language is .") << "." << "Main";
        QTest::newRow("unset language, bad page") << "" << "../x";
    }

    void pathsStayInTheScriptFolder()
    {
        QFETCH(QString, language);
        QFETCH(QString, page);
        Rig rig;
        // Files the unchecked joins would reach.
        rig.write("<S/>", QStringLiteral("x"), QStringLiteral("."));
        rig.write("<S/>", QStringLiteral("b"), QStringLiteral("English/a"));
        // A real English Main page, so a language of "." cannot succeed by falling back to it
        // either.
        rig.write("<S/>", QStringLiteral("Main"), QStringLiteral("English"));
        QDir().mkpath(rig.Scope.Folder.filePath(QStringLiteral("Languages")));
        // Created empty; only its existence matters for the climbing language row.
        QFile(rig.Scope.Folder.filePath(QStringLiteral("Languages/English.xml"))).open(QIODevice::WriteOnly);
        rig.Scope.Controller->Options->SetStr(optLanguage, language);
        rig.Scope.Controller->ExecAgent(page, nullptr);
        // Nothing is played, and the refusal is logged as a missing script.
        QCOMPARE(rig.Scope.Windows->Played, QStringList());
        QVERIFY(rig.Scope.log().contains(QLatin1String("Assistant: no script")));
    }

    // The player checks the folder itself, so a script set directly on it outside Mentorix is
    // refused before the character is even loaded.
    void playerRefusesFilesOutsideTheScriptFolder()
    {
        Rig rig;
        const QString outside = rig.Scope.Folder.filePath(QStringLiteral("Outside.xml"));
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"(<S Start="a"><a Type="say" Text="Hi"/></S>)");
        f.close();
        rig.Player->Script = outside;
        rig.Player->ExecuteScript(nullptr);
        QCOMPARE(rig.Character->Calls, QStringList());
        QVERIFY(rig.Scope.log().contains(QLatin1String("not in the Mentorix folder")));
    }

    // Each row gives the move attributes, the control whose global top-left is the base point, the
    // offset added to it and the speed expected, where "none" leaves the base at the screen
    // origin.
    void move_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("target");   // button, form or none
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("speed");
        // The object name is "Button1", so the lookup ignores case; Left is added to y and Top to
        // x, giving offset (20, 10), and the default speed is 50.
        QTest::newRow("button: Top across, Left down") << R"(Control="button1" Left="10" Top="20")" << "button"
                                                       << QPoint(20, 10) << 50;
        // The control sits inside a plain panel, so the search looks below the form's direct
        // children.
        QTest::newRow("found below a panel") << R"(Control="Inner" Speed="700")" << "inner" << QPoint(0, 0) << 700;
        QTest::newRow("label falls back to the form") << R"(Control="Label1" Left="10" Top="20")" << "form"
                                                      << QPoint(20, 10) << 50;
        QTest::newRow("unknown falls back to the form") << R"(Control="Nobody")" << "form" << QPoint(0, 0) << 50;
        QTest::newRow("empty Control is the screen origin") << R"(Control="" Left="7" Top="9")" << "none"
                                                           << QPoint(9, 7) << 50;
        // Values that are not plain integers, "1e3" included, are read as -1, including for speed.
        QTest::newRow("not numbers read as -1") << R"(Left="x" Top="1e3" Speed="fast")" << "none" << QPoint(-1, -1)
                                               << -1;
        // Each coordinate is cut to a signed 16-bit number: 70000 becomes 70000 - 65536 = 4464 and
        // 32768 becomes -32768.
        QTest::newRow("sums are cut to 16 bits") << R"(Top="70000" Left="32768")" << "none"
                                                << QPoint(70000 - 65536, 32768 - 65536) << 50;
    }

    void move()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, target);
        QFETCH(QPoint, offset);
        QFETCH(int, speed);

        // The form is never shown; mapToGlobal works from its set position, so the expected points
        // are known before the script plays.
        QWidget form;
        form.move(200, 150);
        form.resize(300, 200);
        auto *button = new QPushButton(QStringLiteral("B"), &form);
        button->setObjectName(QStringLiteral("Button1"));
        button->setGeometry(30, 40, 80, 25);
        auto *label = new QLabel(QStringLiteral("L"), &form);
        label->setObjectName(QStringLiteral("Label1"));
        label->setGeometry(120, 40, 80, 25);
        auto *panel = new QWidget(&form);
        panel->setGeometry(10, 80, 200, 100);
        auto *inner = new QPushButton(panel);
        inner->setObjectName(QStringLiteral("inner"));
        inner->move(15, 25);

        // Left as (0, 0) for "none", so the offset alone is the expected point.
        QPoint origin;
        if (target == QLatin1String("button"))
            origin = button->mapToGlobal(QPoint(0, 0));
        else if (target == QLatin1String("inner"))
            origin = inner->mapToGlobal(QPoint(0, 0));
        else if (target == QLatin1String("form"))
            origin = form.mapToGlobal(QPoint(0, 0));
        const QPoint expected = origin + offset;

        Rig rig;
        rig.play(QStringLiteral(R"(<S Start="a"><a Type="action" Value="move" %1/></S>)").arg(attributes).toUtf8(), &form);
        QCOMPARE(rig.acts(), QStringList{QStringLiteral("move %1,%2,%3").arg(expected.x()).arg(expected.y()).arg(speed)});
    }

    // Before the balloon goes only the question text is spoken, with the global command first and
    // each choice under its spoken name, and no balloon exists yet.
    void questionBalloonLayout()
    {
        Rig rig;
        rig.play(QuestionScript);
        QCOMPARE(rig.acts(), QStringList{"speak Which?"});
        QCOMPARE(rig.Character->Commands, (QStringList{"Go=Go there", "One=one", "Two=two", "Three=three"}));
        QVERIFY(!rig.Player->Question);
        rig.Character->balloonGone();
        TfoAgentQuestion *balloon = rig.Player->Question;
        QVERIFY(balloon && balloon->isVisible());

        const QList<QRadioButton *> buttons = choices(balloon);
        QCOMPARE(buttons.size(), 3);
        const QFontMetrics metrics(balloon->font());
        const int h = buttons.at(0)->height();
        for (int i = 0; i < 3; ++i) {
            // Buttons sit 5 pixels from the left, each row 5 pixels below the last: with height h,
            // the third starts at y = 2 * (h + 5) + 5.
            QCOMPARE(buttons.at(i)->geometry().topLeft(), QPoint(5, (h + 5) * i + 5));
            QCOMPARE(buttons.at(i)->width(), metrics.horizontalAdvance(buttons.at(i)->text()) + 25);
        }
        // The tooltip is the choice's item name, not its caption.
        QCOMPARE(buttons.at(1)->toolTip(), QStringLiteral("Two"));
        const int longest = metrics.horizontalAdvance(QStringLiteral("A much longer caption than the others")) + 35;
        // The longest caption plus 35 pixels sets the width, unless the design width is larger.
        QCOMPARE(balloon->width(), std::max(longest, int(TfoAgentQuestion::DesignWidth)));
        QCOMPARE(balloon->height(), 3 * (h + 5) + 5);
        // Right of the character, centred on it.
        const QRect c = rig.Character->Geometry;
        // With the fake at (100, 100) and 120 by 140, the balloon starts at x = 230 and is centred
        // vertically on the character.
        QCOMPARE(balloon->x(), c.left() + c.width() + 10);
        QCOMPARE(balloon->y(), c.top() + (c.height() - balloon->height()) / 2);

        // A click answers: the balloon goes and the chosen branch plays.
        buttons.at(1)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.Player->Question);
        QCOMPARE(rig.acts(), (QStringList{"speak Which?", "speak Second"}));
        QCOMPARE(rig.Character->Commands, QStringList{"Go=Go there"});
    }

    // The fake is placed so the balloon has no room on its right or below.
    void questionBalloonKeepsOnScreen()
    {
        Rig rig;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Against the lower right corner: it goes left of the character
        // and is lifted above the screen's bottom.
        rig.Character->Geometry = QRect(area.right() - 100, area.bottom() - 20, 120, 140);
        TfoAgentQuestion *balloon = rig.ask();
        QVERIFY(balloon);
        const QRect c = rig.Character->Geometry;
        // Placed on the left of the character, 10 pixels off, with the same gap to the screen's
        // bottom.
        QCOMPARE(balloon->x(), c.left() - (balloon->width() + 10));
        QCOMPARE(balloon->y(), area.y() + area.height() - (balloon->height() + 10));
    }

    // Picking a choice through the character answers just like a click: the balloon goes and that
    // choice's Next plays.
    void answerFromTheCharacterClosesTheBalloon()
    {
        Rig rig;
        QPointer<TfoAgentQuestion> balloon = rig.ask();
        rig.Character->pick(QStringLiteral("One"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!balloon);
        QCOMPARE(rig.acts(), (QStringList{"speak Which?", "speak First"}));
    }

    // A global command leaves the open balloon visible and plays its own action; the question it
    // reaches later gets a new balloon.
    void globalCommandLeavesTheBalloon()
    {
        Rig rig;
        QPointer<TfoAgentQuestion> first = rig.ask();
        rig.Character->pick(QStringLiteral("Go"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first && first->isVisible());
        QCOMPARE(rig.acts(), (QStringList{"speak Which?", "speak Far"}));
        // The next question waits for its own answer, in a balloon of its own.
        rig.Character->balloonGone();
        QCOMPARE(rig.acts(), (QStringList{"speak Which?", "speak Far", "speak Again?"}));
        rig.Character->balloonGone();
        TfoAgentQuestion *second = rig.Player->Question;
        QVERIFY(second && second != first);
        QCOMPARE(choices(second).size(), 1);
        // Showing the balloon speaks nothing more; only the click below moves the script on.
        QCOMPARE(rig.acts().size(), 3);
        choices(second).at(0)->click();
        QCOMPARE(rig.acts().last(), QStringLiteral("speak First"));
    }

    // After the answer "Second" leads to "Again?", a further balloon going only shows the new
    // question; it never reuses the earlier answer.
    void secondQuestionWaitsForItsAnswer()
    {
        Rig rig;
        choices(rig.ask()).at(1)->click();
        QCOMPARE(rig.acts().last(), QStringLiteral("speak Second"));
        rig.Character->balloonGone();
        QCOMPARE(rig.acts().last(), QStringLiteral("speak Again?"));
        // The earlier answer does not answer this one.
        rig.Character->balloonGone();
        QCOMPARE(rig.acts().last(), QStringLiteral("speak Again?"));
        QVERIFY(rig.Player->Question);
        QCOMPARE(choices(rig.Player->Question).at(0)->text(), QStringLiteral("Yes"));
    }

    // The script belongs to its window: closed with Escape (or destroyed),
    // the window takes the character, its balloon and its question away,
    // and the balloon's going plays nothing more. Minimised, it keeps them.
    void scriptEndsWithItsWindow_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("speaking, Escape") << false << false;
        QTest::newRow("asking, Escape") << true << false;
        QTest::newRow("speaking, window deleted") << false << true;
    }
    // Rows vary whether a question is open and whether the window is closed by Escape or deleted
    // outright.
    void scriptEndsWithItsWindow()
    {
        QFETCH(bool, question);
        QFETCH(bool, destroy);
        Rig rig;
        auto *window = new QDialog;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (question) {
            rig.play(QuestionScript, window);
            rig.Character->balloonGone();
            QVERIFY(rig.Player->Question);
        } else {
            rig.play(R"(<S Start="a"><a Type="say" Text="One" Next="b"/><b Type="say" Text="Two"/></S>)", window);
        }
        // Speeches made so far, so that anything spoken after the window goes shows as a larger
        // count.
        const qsizetype spoken = rig.Character->Calls.filter(QStringLiteral("speak ")).size();
        window->showMinimized();
        QCoreApplication::processEvents();
        // Minimising must not hide the character.
        QVERIFY(!rig.Character->Calls.last().startsWith(QLatin1String("hide")));
        window->showNormal();
        if (destroy)
            delete window;
        else
            QTest::keyClick(window, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // The window's going hides the character fast, and the question is dropped with it.
        QCOMPARE(rig.Character->Calls.last(), QStringLiteral("hide 1"));
        QVERIFY(!rig.Player->Question);
        rig.Character->balloonGone();
        QCoreApplication::processEvents();
        QCOMPARE(rig.Character->Calls.filter(QStringLiteral("speak ")).size(), spoken);
        if (!destroy)
            delete window;
        // A script started afterwards plays from its start.
        rig.play(R"(<S Start="a"><a Type="say" Text="Again"/></S>)");
        QCOMPARE(rig.Character->Calls.last(), QStringLiteral("speak Again"));
    }

    // Escape in the balloon deletes it once deferred deletions run and clears the player's
    // question.
    void balloonClosedByKeyThenPlayerGone()
    {
        auto rig = std::make_unique<Rig>();
        QPointer<TfoAgentQuestion> balloon = rig->ask();
        QVERIFY(balloon);
        QTest::keyClick(balloon, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!balloon);
        QVERIFY(!rig->Player->Question);
        rig.reset();

        // And a balloon still open when the player goes is closed with it.
        rig = std::make_unique<Rig>();
        balloon = rig->ask();
        // Destroying the rig, and so the player, deletes a balloon still open at once, with no
        // event flush needed.
        rig.reset();
        QVERIFY(!balloon);
    }

    // The wait limit is in milliseconds: a held hide request is waited on for only 50 ms before
    // the next item speaks, and it is still pending afterwards.
    void waitsEndAtTheLimit()
    {
        Rig rig;
        rig.Character->HoldRequests = true;
        rig.Player->setWaitLimit(50);
        QElapsedTimer clock;
        clock.start();
        rig.play(R"(<S Start="a"><a Type="action" Value="hide" Next="b"/><b Type="say" Text="After"/></S>)");
        QCOMPARE(rig.acts(), (QStringList{"hide 0", "speak After"}));
        QCOMPARE(rig.Character->Pending.size(), 1);

        // A request that completes ends the wait before the limit.
        Rig quick;
        quick.Character->HoldRequests = true;
        quick.Player->setWaitLimit(60000);
        // The timer fires while the player is waiting, which needs the wait to keep running the
        // event loop; completing the request ends it well before the 60 s limit.
        QTimer::singleShot(10, quick.Character, [&] { quick.Character->completeAll(); });
        clock.restart();
        quick.play(R"(<S Start="a"><a Type="action" Value="animate" Animation="Think" Next="b"/><b Type="say" Text="After"/></S>)");
        QCOMPARE(quick.acts(), (QStringList{"play Think", "speak After"}));
        QVERIFY(clock.elapsed() < 30000);
    }

    // The scripts shipped in the program folder: every item they name
    // exists, every animation is one the character plays, both languages
    // have the same pages.
    void shippedScriptsHold()
    {
        // Reads the shipped source folder directly, not a copy: English must have Main.xml and at
        // least three pages, and French exactly the same file names.
        const QDir root(QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder/Mentorix"));
        const QStringList english = QDir(root.filePath(QStringLiteral("English"))).entryList({"*.xml"}, QDir::Files);
        QVERIFY(english.contains(QStringLiteral("Main.xml")));
        QVERIFY(english.size() >= 3);
        QCOMPARE(QDir(root.filePath(QStringLiteral("French"))).entryList({"*.xml"}, QDir::Files), english);
        const QStringList animations = QtCharacter::animationNames();
        QDirIterator it(root.path(), {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            XmlDocument document;
            QVERIFY2(document.loadFromFile(file), qPrintable(file));
            const XmlElement *top = document.root();
            // An empty name counts as present, because an absent Next or Action simply ends a
            // walk, as walks() shows.
            const auto exists = [&](const QString &name) {
                return name.isEmpty() || TAgentScript::childOf(top, name);
            };
            QVERIFY2(TAgentScript::childOf(top, TAgentScript::attributeOf(top, QStringLiteral("Start"))), qPrintable(file));
            for (const XmlElement *item : top->children()) {
                const QString where = file + QLatin1Char(' ') + item->name();
                // Register holds global commands rather than script items; only the Action each
                // one names is checked.
                if (item->name() == QLatin1String("Register")) {
                    for (const XmlElement *command : item->children())
                        QVERIFY2(exists(TAgentScript::attributeOf(command, QStringLiteral("Action"))), qPrintable(where));
                    continue;
                }
                const QString type = TAgentScript::attributeOf(item, QStringLiteral("Type"));
                QVERIFY2(QStringList({"say", "action", "case"}).contains(type), qPrintable(where));
                QVERIFY2(exists(TAgentScript::attributeOf(item, QStringLiteral("Next"))), qPrintable(where));
                for (const XmlElement *choice : item->children())
                    QVERIFY2(exists(TAgentScript::attributeOf(choice, QStringLiteral("Next"))), qPrintable(where));
                // Only animate actions name an animation, and it must be one the program's own
                // character can play.
                if (TAgentScript::attributeOf(item, QStringLiteral("Value")) == QLatin1String("animate"))
                    QVERIFY2(animations.contains(TAgentScript::attributeOf(item, QStringLiteral("Animation"))),
                             qPrintable(where));
            }
        }
    }

    // Every window and page with an assistant entry: F1 there plays its
    // script; the script exists in English and French, each names only
    // controls shown in that window, plays to its end and points to a page
    // of the manual in its language.
    void everyWindowHasItsTour_data()
    {
        // Row names carry the index as well as the script, since several rows share a script name.
        QTest::addColumn<int>("row");
        const std::vector<AssistantWindow> &windows = assistantWindows();
        for (int i = 0; i < int(windows.size()); ++i)
            QTest::addRow("%s %d", windows[size_t(i)].Script, i) << i;
    }
    void everyWindowHasItsTour()
    {
        QFETCH(int, row);
        const AssistantWindow &entry = assistantWindows()[size_t(row)];
        const QString page = QLatin1String(entry.Script);
        WindowRig rig;
        // The window is owned by the rig and is shown and activated so that F1 reaches it as it
        // would reach the user.
        QWidget *window = entry.Open(rig);
        QVERIFY(window);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (entry.WizardPage >= 0)
            QCOMPARE(int(static_cast<TfoNewJob *>(window)->CurrentPage()), entry.WizardPage);
        // Opening the window shows no messages to the user.
        QCOMPARE(rig.Scope.Ui->Messages, QStringList());

        // F1, as the user presses it.
        rig.Scope.Ui->Played.clear();
        // F1 goes to the focused widget when there is one, as a key press from the user would.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_F1);
        QCOMPARE(rig.Scope.Ui->Played, QStringList{page});

        for (const QString &language : {QStringLiteral("English"), QStringLiteral("French")}) {
            const QString file = rig.Scope.Folder.filePath(QStringLiteral("Mentorix/%1/%2.xml").arg(language, page));
            XmlDocument script;
            QVERIFY2(script.loadFromFile(file), qPrintable(file));
            QString why;
            // The script's root Manual attribute must name a page, and a part if given, in the
            // manual of the same language.
            QVERIFY2(manualHas(manualFolder(language), TAgentScript::attributeOf(script.root(), QStringLiteral("Manual")), &why),
                     qPrintable(file + QStringLiteral(": ") + why));
            for (const XmlElement *item : script.root()->children()) {
                const QString control = TAgentScript::attributeOf(item, QStringLiteral("Control"));
                // Only move items aim at a control, so only their Control names must resolve to a
                // visible widget of this window.
                if (TAgentScript::attributeOf(item, QStringLiteral("Value")) != QLatin1String("move"))
                    continue;
                QWidget *found = TAgentScript::FindControl(window, control);
                QVERIFY2(found && found->isVisible(), qPrintable(QStringLiteral("%1: %2 not shown").arg(file, control)));
            }

            // Played to its end; a question takes its last answer.
            auto fake = std::make_unique<FakeCharacter>();
            FakeCharacter *character = fake.get();
            // A separate player with its own fake, so the tour runs against this window without
            // touching the one F1 used.
            TAgentScript player(std::move(fake));
            player.Script = file;
            player.ExecuteScript(window);
            // At most 100 steps, each either answering the open question with its last choice or
            // letting the current balloon go, until the last call is a hide.
            for (int step = 0; step < 100 && !character->Calls.last().startsWith(QLatin1String("hide")); ++step) {
                if (player.Question) {
                    const QList<QRadioButton *> answers = choices(player.Question);
                    QVERIFY(!answers.isEmpty());
                    answers.last()->click();
                    QCoreApplication::processEvents();
                } else {
                    character->balloonGone();
                }
            }
            QVERIFY2(character->Calls.last().startsWith(QLatin1String("hide")), qPrintable(file));
            // A tour must end hidden and speak at least twice on the way.
            QVERIFY2(character->Calls.filter(QStringLiteral("speak ")).size() >= 2, qPrintable(file));
        }
    }

    // The manual: the same pages in both languages, and every link inside
    // it leads to a page and part that exist.
    void manualLinksHold()
    {
        // Both manuals must hold the same page names, with index.html among them.
        const QStringList pages = QDir(manualFolder(QStringLiteral("English"))).entryList({"*.html"}, QDir::Files);
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        QCOMPARE(QDir(manualFolder(QStringLiteral("French"))).entryList({"*.html"}, QDir::Files), pages);
        static const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
        for (const QString &language : {QStringLiteral("English"), QStringLiteral("French")}) {
            for (const QString &name : pages) {
                QFile file(manualFolder(language) + name);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                for (auto it = link.globalMatch(text); it.hasNext();) {
                    const QString target = it.next().captured(1);
                    // Links leaving the manual folder or carrying a scheme such as http: or
                    // mailto: are skipped.
                    if (target.startsWith(QLatin1String("../")) || target.contains(QLatin1Char(':')))
                        continue;
                    QString why;
                    // A link to "#part" alone refers to the page it is found in, so the page name
                    // is put in front.
                    const QString reference = target.startsWith(QLatin1Char('#')) ? name + target : target;
                    QVERIFY2(manualHas(manualFolder(language), reference, &why), qPrintable(file.fileName() + QStringLiteral(": ") + why));
                }
            }
        }
    }

    // Our own character window: frames, speech, commands.
    void qtCharacter()
    {
        // The program's own character, checked without any script player.
        QtCharacter character;
        QVERIFY(!character.hasCharacter(QStringLiteral("Merlin")));
        QVERIFY(character.load(QStringLiteral("Merlin")));
        QVERIFY(character.hasCharacter(QStringLiteral("Merlin")));
        QVERIFY(!character.hasCharacter(QStringLiteral("Other")));
        // A status of 0 is treated here as a request that needs no wait; non-zero ones are waited
        // on through finished.
        QVERIFY(character.show(true)->Status() == 0);
        QVERIFY(character.characterWindow()->isVisible());
        // Only the drawing takes clicks; beside it they reach the fields
        // of the window underneath.
        const QRegion shape = character.characterWindow()->mask();
        QVERIFY(!shape.isEmpty());
        // The mask leaves out the window's corner but covers its centre, and stays within the
        // window.
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(shape.contains(character.characterWindow()->rect().center()));
        QVERIFY(character.characterWindow()->rect().contains(shape.boundingRect()));
        // With speed 0 the move is taken at once, so the new position can be read straight away.
        character.moveTo(300, 200, 0);
        QCOMPARE(character.geometry().topLeft(), QPoint(300, 200));

        // An unknown animation needs no wait, while a known one finishes through its signal within
        // five seconds.
        QVERIFY(character.play(QStringLiteral("NoSuchAnimation"))->Status() == 0);
        AgentRequestPtr greet = character.play(QStringLiteral("Greet"));
        QVERIFY(greet->Status() != 0);
        QSignalSpy greeted(greet.get(), &AgentRequest::finished);
        QVERIFY(greeted.wait(5000));

        QSignalSpy hidden(&character, &AgentCharacter::balloonHidden);
        character.speak(QStringLiteral("Hello there"));
        QCOMPARE(character.balloonText(), QStringLiteral("Hello there"));
        // A later speech takes over the balloon: one report, for the last.
        character.speak(QString(3000, QLatin1Char('x')));
        // A 3000-character speech is cut down to MaxSpeechLength + 1 characters in the balloon.
        QCOMPARE(character.balloonText().size(), QtCharacter::MaxSpeechLength + 1);
        character.dismissBalloon();
        // Two speeches but one balloon hidden report, once the balloon is dismissed.
        QCOMPARE(hidden.count(), 1);
        QVERIFY(character.balloonText().isEmpty());

        QSignalSpy chosen(&character, &AgentCharacter::commandChosen);
        character.addCommand(QStringLiteral("Yes"), QStringLiteral("yes"), QStringLiteral("yes"), true, true);
        character.addCommand(QStringLiteral("No"), QStringLiteral("no"), QStringLiteral("no"), true, true);
        character.removeCommand(QStringLiteral("No"));
        character.chooseCommand(QStringLiteral("No"));
        character.chooseCommand(QStringLiteral("Yes"));
        // A removed command can no longer be chosen; only Yes is reported, with its name as the
        // argument.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("Yes"));

        AgentRequestPtr hiding = character.hide(false);
        QSignalSpy gone(hiding.get(), &AgentRequest::finished);
        // The hide may be done at once or only after its finished signal.
        QVERIFY(hiding->Status() == 0 || gone.wait(5000));
        QVERIFY(!character.characterWindow()->isVisible());
        character.unload(QStringLiteral("Merlin"));
        QVERIFY(!character.hasCharacter(QStringLiteral("Merlin")));
        // Unloading also removes the character window, so no window is left afterwards.
        QVERIFY(!character.characterWindow());
    }
};

int main(int argc, char **argv)
{
    // The program's application object: what escapes the character's
    // events is logged there.
    Application app(argc, argv);
    // Qt Test runs the private slots in order, calling cleanup() after each one.
    TestAgentScript test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_agentscript.moc"
