#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QTimer;
class DownloadEvents;
class ScrollLockKey;
class SoundPlayer;
class TOptions;
class TPluginDownload;
class TPlugins;
class TScheduler;
class TSettingEffects;
class TSHistory;
class TSHistoryCats;
class TSHistoryItem;
class TShortCuts;
class TSkins;
class TSPopup;
class BrowserDde;
class XcbDesktop;
class XcbHotKeys;
class TSProject;
class TSProjects;
class TStatistics;
class TSThreadMeter;
class TListSaver;
class TranslatorStrings;
class WindowServices;
class XmlElement;
struct TDownloadOptions;
enum class TBalloonIcon;

// The application controller: owns every long-lived object of the core,
// offers the events the main window follows and the shared services (log,
// sizes, identifiers, sounds, hints, tray, idle step). One instance, held in
// Sucker, lives from start-up to shut-down on the user-interface thread.
class TSucker
{
public:
    TSucker();
    ~TSucker();

    TSucker(const TSucker &) = delete;
    TSucker &operator=(const TSucker &) = delete;

    // Fields, in the order of their roles.
    std::unique_ptr<TSProjects> Projects;
    std::function<void(TSucker *, TSProject *)> OnProjectAdded;
    std::unique_ptr<TSHistory> History;
    std::function<void(TSucker *, TSHistoryItem *)> OnHistoryChanged;
    std::function<void(TSucker *, TSHistoryItem *)> OnHistoryItemRemoved;
    QString OptionsFile;
    // One child per sound event; its text names a wave file.
    std::unique_ptr<XmlElement> Sounds;
    std::unique_ptr<SoundPlayer> WavePlayer;
    qint32 NextId = 1;
    std::function<void(TSucker *, const QString &)> OnStatusMessage;
    // Tray icon, hint windows, assistant and message boxes; the user
    // interface replaces the stand-in with its own.
    std::unique_ptr<WindowServices> Windows;
    // 1 while the application is minimised.
    int TrayIconTag = 0;
    std::unique_ptr<TSThreadMeter> ThreadMeter;
    QImage SpeedBitmap;
    qint32 LastSpeed = 0;
    std::function<void(TSucker *)> OnRefresh;
    bool Loaded = false;
    std::function<void(TSucker *)> OnSaveBounds;
    std::function<void(TSucker *, TSProject *)> OnProjectRemoved;
    std::unique_ptr<TSPopup> Popup;
    bool Closing = false;
    std::unique_ptr<TSHistoryCats> HistoryCats;
    QString LastUrl;
    QDateTime LastUrlTime;
    QDateTime StartTime;
    std::vector<std::unique_ptr<QObject>> DeleteSpool;
    std::unique_ptr<TShortCuts> ShortCuts;
    std::unique_ptr<TPlugins> Plugins;
    std::function<void(TSucker *, TPluginDownload *)> OnDownloadAdd;
    // Every download the controller adds or adopts, by serial id, and the
    // views that observe them (DownloadObserver).
    std::unique_ptr<DownloadEvents> Downloads;
    // Writes the download lists and the index of open projects soon after
    // they change, so that a crash loses none of them (made with the timers,
    // when there is an application object).
    std::unique_ptr<TListSaver> ListSaver;
    std::unique_ptr<TOptions> Options;
    std::unique_ptr<TStatistics> Statistics;
    std::unique_ptr<TSkins> Skins;
    std::unique_ptr<TScheduler> Scheduler;
    // Applies the settings that act on the system (browser hooks, clipboard
    // watcher, tray, start with the session).
    std::unique_ptr<TSettingEffects> SettingEffects;
    // The main window's exit action; the scheduler's "close" task runs it.
    // Unset, the exit steps run and the event loop ends.
    std::function<void(TSucker *)> OnExitRequest;

    // The desktop the pop-up killer and the hot keys work on; they outlive
    // both.
    std::unique_ptr<XcbDesktop> Desktop;
    std::unique_ptr<XcbHotKeys> HotKeys;
    std::unique_ptr<BrowserDde> Dde;
    QDateTime LastActivity;
    QDateTime LastAutoSave;
    QString LastFile;
    // The project file whose failures the last notice speaks of: a click
    // on it opens that project, paused, at its list of failures.
    QString LastFailedProject;

    void Log(const QString &Text, bool Detail = false);
    void AppException(QObject *Sender, const std::exception &E);
    QString FormatSize(qint64 Size) const;
    QString FormatSpeed(qint64 Speed) const;
    qint32 NewId();
    static bool ExtensionInList(const QString &Ext, const QString &List);
    // Adds a banner-filter pattern unless it is empty or already there.
    void AddFilter(const QString &Pattern);

    void DoProjectAdded(TSProject *Project);
    void DoHistoryChanged(TSHistoryItem *Item);
    void DoHistoryItemRemoved(TSHistoryItem *Item);
    // The user changed the categories: the settings are written soon.
    void CategoriesChanged();

    void PlaySound(const QString &Event);
    void ToStatus(const QString &Text);
    // File: the file a click on the notice opens (a finished download);
    // FailedProject: the file of a project that ended with failures, whose
    // list a click on the notice shows. Any other notice takes the place of
    // the one before, so a click on it opens nothing.
    void Notify(const QString &Title, const QString &Text, const QString &File = QString(),
                const QString &FailedProject = QString());
    void ShowBalloon(const QString &Title, const QString &Text, int Timeout, TBalloonIcon Icon);
    // Plays the assistant's script for a window or page; where there is
    // none, or the assistant is off, opens the manual's page for it.
    void ExecAgent(const QString &Page, QObject *Form);
    void OpenManualPage(const QString &Page);
    // The manual's page for a window or page in the language (the start
    // page when it has none of its own).
    static QString ManualPage(const QString &Page, const QString &language);

    qint32 GetSpeed();
    qint32 GetActiveCount();
    qint32 GetRemainingCount();
    void StopPlugins();
    void Refresh();
    void ProjectClosed(TSProject *Project);
    void AddToDeleteSpool(QObject *Object);
    void AppIdle();
    void RegisterFileType();

    // Installs the windows; null puts back the headless ones the
    // controller starts with (core/headlesswindows.h).
    void SetWindowServices(std::unique_ptr<WindowServices> services);
    // Opens a project file (its reopen question first) and schedules it;
    // fromOutside when it came from the command line, another instance or
    // a drop rather than from the program's own lists. True when the
    // project is open afterwards, also when it was open before.
    bool OpenProject(const QString &fileName, bool fromOutside);
    void SetTrayPopup(QObject *Menu);
    void SetTrayHint(const QString &Hint);
    void SetOnTrayClick(std::function<void()> Handler);
    void SetOnTrayDblClick(std::function<void()> Handler);
    void AppMinimize();
    void AppRestore();
    void UpdateTrayIcon();
    void PopupKilled();
    void TrayBalloonClick();
    void TrayBalloonClose();

    // The settings document "Options.xml". Loading happens once, at
    // start-up; a file that does not read is set aside beside it and the
    // program starts with defaults. Every write replaces the whole file,
    // private to the user; SaveProjects also writes every open project's
    // own file.
    void LoadFromFile(const QString &FileName);
    void LoadOptions(const XmlElement *Root);
    void SaveOptions(XmlElement *Root, bool SaveProjects);
    bool SaveToFile(const QString &FileName, bool SaveProjects);
    // Writes program folder + "Options.xml" with the projects; does nothing
    // before the settings were loaded, so that an early exit never puts
    // defaults over the user's settings.
    void Save();
    // The name a settings document that does not read is kept under.
    static QString BrokenOptionsName(const QString &FileName);

    // The exit steps every road out of the program takes, once: closing
    // flag, transfers stopped, settings written.
    void runExitSteps();

    // Downloads. A download is made by the protocol plug-in of its scheme;
    // those the controller makes or takes over are followed by a host
    // notifier (TSHostNotifier).
    TPluginDownload *CreateDownload(const QString &Url);
    // Values: one "name=value" line per named value for the download.
    TPluginDownload *AddDownload(const QString &Url, const QString &Referer, const TDownloadOptions *Options,
                                 const QStringList &Values, TSProject *Project);
    // Adds through the add-download dialog unless prompting is off or
    // Values holds "noprompt". Options, when given, carries a batch's
    // shared answer (Remember) and its end (Cancel) from one call to the
    // next.
    TPluginDownload *AddDownloadPrompt(const QString &Url, const QString &Referer, TDownloadOptions *Options,
                                       const QStringList &Values, const QString &FileName = QString());
    void AddedDownload(TPluginDownload *Download);
    // One scheduling pass: projects, then every protocol plug-in's queue.
    // Nothing runs while the program closes or a batch is open.
    void StartDownloads();

    // A command that walks a selection (start, pause, delete, priority) or
    // adds many downloads opens a batch for the walk, so that the passes
    // it asks for meanwhile do nothing; it runs one pass itself at the end.
    // Batches nest; Closing is left alone.
    void BeginBatch() { ++m_batchDepth; }
    void EndBatch();
    bool InBatch() const { return m_batchDepth > 0; }
    // BeginBatch for the life of the object.
    class Batch
    {
    public:
        explicit Batch(TSucker *owner) : m_owner(owner) { m_owner->BeginBatch(); }
        ~Batch() { m_owner->EndBatch(); }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        TSucker *m_owner;
    };

    void DataReceived(qint32 Count);
    // Saves the protocol plug-ins' state (their download lists) when more
    // than AutoDownloads whole minutes have passed since the last save; the
    // first call after the settings are loaded saves. A timer of the
    // controller calls it every AutoSaveCheckMs, with or without windows.
    // Nothing is saved before the settings are loaded: the plug-ins have not
    // read their lists yet and would write empty ones over them. Each open
    // project writes its file here too when its own interval has passed.
    void AutoSave();

    // Free bytes of the file system holding an existing folder, in place of
    // the system's answer; tests set it.
    std::function<qint64(const QString &)> FreeSpaceQuery;
    // Blinks with arriving data when the setting SpeedIndicator is on.
    std::unique_ptr<ScrollLockKey> ScrollLock;
    // The pause between the two presses of the blink.
    static constexpr int BlinkMs = 15;
    // Data after this long without user activity makes the light blink.
    static constexpr qint64 QuietSeconds = 5;

    // Interception of addresses the browser side hands over. Text is an
    // address, or a context-menu text: "!" image to filter, "#" page and
    // link, "$" link list of a page. Answers InterceptResult.
    enum InterceptResult { NotTaken = 0, Taken = 1, Blocked = 2 };
    int Intercept(const QString &Text);
    void AddUrls(const QString &Text);
    bool IsSupportedUrl(const QString &Url) const;
    bool IsMonitoredExtension(const QString &Ext) const;
    // The clock of the repeat guard; tests set it.
    std::function<QDateTime()> InterceptClock;
    // The same address again within this time is refused unasked.
    static constexpr qint64 RepeatGuardMs = 5000;

    // The add-pop-up-rule step (command 14 and the "PopupAdd" hot key): the
    // dialog lists the browser windows open now; on OK the typed title, or
    // every ticked one when several were listed or nothing was typed, joins
    // the pop-up killer's title patterns unless it is there already.
    void AddPopupDialog();

    // Start-up, in this order: the program's main block loads the plug-ins
    // right after the controller is set in Sucker (so that a refused
    // library is logged), then the main window's creation calls StartUp.
    void LoadPlugins();
    // The core's share of the main window's creation: Options.xml (the
    // plug-ins' settings with it), the translatable strings and the
    // language of the settings, every listed project, the first start pass
    // and the periodic save of the protocol plug-ins.
    void StartUp();
    // StartUp in its two halves, for the main window, which does its own
    // steps between them: the settings, strings and language, then every
    // listed project and the first start pass.
    void StartUpSettings();
    void StartUpProjects();
    // Applies a language to the translatable strings and the plug-ins and
    // keeps it in the setting Language. The strings start from English, so
    // a key the file lacks keeps the text of the language applied before.
    // False, with nothing changed, when the language has no file or its
    // file does not read; Why gets the reason then.
    bool ApplyLanguage(const QString &Name, QString *Why = nullptr);
    // The language stored in the settings could not be applied at start:
    // the user was told, and the windows stay in English too.
    bool StartLanguageRefused = false;
    // Without a protocol plug-in nothing can be downloaded: the user is
    // told once, where the plug-ins were looked for.
    void TellMissingProtocols();
    // Makes the default download folder when it is missing; a failure is
    // told to the user.
    void MakeDefaultDownloadFolder();
    // The strings the language files translate, registered once.
    TranslatorStrings &Translator();

    // How often the periodic save looks at the clock.
    static constexpr int AutoSaveCheckMs = 1000;
    // Milliseconds on a clock that never goes back, for the periodic save;
    // tests set one of their own.
    std::function<qint64()> MonotonicClock;

    // Recent project files kept in the setting ProjectHistory.
    static constexpr int ProjectHistoryLimit = 10;
    // How often the idle step runs while the event loop turns.
    static constexpr int IdleIntervalMs = 100;

private:
    void connectHistoryHost();
    void connectServices();
    void requestExit();
    void setBrokenOptionsAside(const QString &fileName, const QString &error);
    void applyFirstLaunch();
    void connectProjectServices();
    bool logWanted(bool detail) const;
    void writeLogLine(const QString &safeText);
    void writeLogLine(const QString &safeText, qint64 second);
    void releaseHeldLog();
    bool eventsAllowed() const;
    bool enoughDiskSpace();

    void connectPluginSettings();
    qint64 monotonicMs() const;
    // The global history changed: written soon when it is kept.
    void historyToSave();

    std::unique_ptr<QTimer> m_idleTimer;
    // The last free-space answer: asked at most once a second, since every
    // finished download runs a scheduling pass.
    QElapsedTimer m_spaceChecked;
    // The download folder setting as stored when last checked.
    QString m_spaceFolder;
    bool m_spaceOk = true;
    std::unique_ptr<QTimer> m_autoSaveTimer;
    QElapsedTimer m_monotonic;
    // When the protocol plug-ins were last saved, on MonotonicClock; unset
    // until the first save.
    std::optional<qint64> m_lastAutoSaveMs;
    std::unique_ptr<TranslatorStrings> m_translator;
    // The time stamp of log lines, formatted once for every second that has
    // lines: the local time and the locale's formats cost more than a line.
    qint64 m_logStampSecond = -1;
    QByteArray m_logStamp;  // UTF-8
    bool m_exitStepsDone = false;
    // The index's projects are open: a project joining later is new.
    bool m_projectsLoaded = false;
    int m_batchDepth = 0;
    // Lines logged before the settings say whether to log (the plug-ins
    // load first), kept in order with their time until the settings are read.
    struct HeldLogLine
    {
        qint64 second;
        bool detail;
        QString text;
    };
    static constexpr int MaxHeldLogLines = 1000;
    std::vector<HeldLogLine> m_heldLog;
    bool m_logSettingsRead = false;
};

// The one controller of the program; null before it is built and while it
// is torn down.
extern TSucker *Sucker;
