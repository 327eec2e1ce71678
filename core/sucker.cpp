/*
 * Central controller of the download program. The constructor builds every service (skins,
 * scheduler, statistics, projects, history, pop-up watcher, short cuts, speed meter, idle and
 * auto-save timers) and wires their hook structures to lambdas over this object, so the services
 * call the controller rather than each other. StartUp runs StartUpSettings (leftover cleanup,
 * Options.xml, language, download folder) and then StartUpProjects, which loads the projects and
 * starts downloads. SaveOptions writes the same XML layout that LoadOptions reads. Addresses from
 * the browser enter through Intercept, which sorts them, may ask the user, and adds downloads
 * through AddDownload, where a protocol plug-in creates the download and a host notifier is
 * attached. Log lines are held until the stored settings say whether logging is on, and the
 * destructor stops threads and timers before freeing what they call.
 */
#include "core/sucker.h"

#include "base/brokenfile.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/records.h"
#include "core/adddownloaddialoginterface.h"
#include "core/headlesswindows.h"
#include "base/commatext.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/historyhost.h"
#include "core/engine/project.h"
#include "core/engine/projectservices.h"
#include "core/engine/projects.h"
#include "core/hostnotifier.h"
#include "base/datecodec.h"
#include "core/downloadevents.h"
#include "core/listsaver.h"
#include "base/savedfiles.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "base/programfolder.h"
#include "core/services/popup.h"
#include "core/services/scheduler.h"
#include "core/services/shortcuts.h"
#include "core/services/skins.h"
#include "core/services/statistics.h"
#include "core/services/threadmeter.h"
#include "core/services/updatecheck.h"
#include "core/settingeffects.h"
#include "core/sivano.h"
#include "core/strings.h"
#include "base/translatorstrings.h"
#include "base/utils.h"
#include "core/windowservices.h"
#include "base/xmldocument.h"
#include "platform/browserdde.h"
#include "platform/scrolllockkey.h"
#include "platform/soundplayer.h"
#include "platform/userregistry.h"
#include "platform/virtualkeys.h"
#include "platform/xcbdesktop.h"
#include "platform/xcbhotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QStringTokenizer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cxxabi.h>
#include <limits>
#include <typeinfo>

// The controller that free-standing code reaches. logWanted writes nothing while it is null, and
// the restore step queued by Intercept tests it before use.
TSucker *Sucker = nullptr;

namespace {

QString demangledName(const std::type_info &type)
{
    // __cxa_demangle allocates its result and reports failure in status. On failure the raw
    // mangled name is used, and free on a null pointer does nothing.
    int status = 0;
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

QString className(const QObject *object)
{
    // A null object yields an empty name.
    return object ? QString::fromLatin1(object->metaObject()->className()) : QString();
}

} // namespace

// Each hook structure is filled after the objects it points at exist. Plugins starts empty here
// and LoadPlugins fills it.
TSucker::TSucker()
{
    StartTime = QDateTime::currentDateTime();
    Skins = std::make_unique<TSkins>();
    Scheduler = std::make_unique<TScheduler>();
    Statistics = std::make_unique<TStatistics>();
    Loaded = false;
    Projects = std::make_unique<TSProjects>();
    History = std::make_unique<TSHistory>();
    Downloads = std::make_unique<DownloadEvents>();
    // Exceptions reach AppException through the application object, which
    // catches what escapes an event handler.
    Sounds = std::make_unique<XmlElement>(QStringLiteral("Sounds"));
    Windows = std::make_unique<HeadlessWindows>();
    WavePlayer = SoundPlayer::createDefault();
    ScrollLock = ScrollLockKey::createDefault();
    Desktop = std::make_unique<XcbDesktop>();
    // Global hot keys need a GUI application. In a console run HotKeys stays null and the short
    // cuts get no hot-key source, as they also do when the hot keys report themselves unavailable.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        HotKeys = std::make_unique<XcbHotKeys>();
    Dde = std::make_unique<NullBrowserDde>();
    TShortCutActions actions;
    // Popup is only made further down, so the action tests it before use.
    actions.AddForegroundTitle = [this] {
        if (Popup)
            Popup->AddForegroundTitle();
    };
    actions.AddPopupDialog = [this] { AddPopupDialog(); };
    ShortCuts = std::make_unique<TShortCuts>(HotKeys && HotKeys->isAvailable() ? HotKeys.get() : nullptr,
                                             Desktop.get(), actions);
    // Identifiers start at 1; NewId handles the wrap.
    NextId = 1;
    // An 80×20 black image stays in place until the meter's Publish hook hands over its first
    // drawing.
    SpeedBitmap = QImage(80, 20, QImage::Format_ARGB32_Premultiplied);
    SpeedBitmap.fill(Qt::black);
    ThreadMeter = std::make_unique<TSThreadMeter>();
    // The meter reads the speed, publishes its drawing, refreshes the views and logs through these
    // hooks, so they are all set before start.
    ThreadMeter->hooks.GetSpeed = [this] { return qint64(GetSpeed()); };
    ThreadMeter->hooks.Publish = [this](const QImage &image) { SpeedBitmap = image; };
    ThreadMeter->hooks.Refresh = [this] { Refresh(); };
    ThreadMeter->hooks.Log = [this](const QString &text) { Log(text, true); };
    ThreadMeter->start();
    // Minimise and restore arrive from the main window (AppMinimize, AppRestore).
    TSPopupServices popupServices;
    popupServices.Windows = Desktop.get();
    popupServices.Keyboard = Desktop.get();
    popupServices.Dde = Dde.get();
    popupServices.ShortCuts = ShortCuts.get();
    TSPopupHooks popupHooks;
    popupHooks.Log = [this](const QString &text, bool detail) { Log(text, detail); };
    popupHooks.PopupKilled = [this] { PopupKilled(); };
    popupHooks.Notify = [this](const QString &title, const QString &text) { Notify(title, text); };
    Popup = std::make_unique<TSPopup>(popupServices, popupHooks);
    HistoryCats = std::make_unique<TSHistoryCats>();
    Closing = false;
    // Base of monotonicMs, which AutoSave measures its intervals against.
    m_monotonic.start();
    // Without an application object there are no timers and no ListSaver: nothing idles or saves
    // on its own, and every hook that reaches ListSaver tests it for null.
    if (QCoreApplication::instance()) {
        m_idleTimer = std::make_unique<QTimer>();
        m_idleTimer->setInterval(IdleIntervalMs);
        QObject::connect(m_idleTimer.get(), &QTimer::timeout, [this] { AppIdle(); });
        m_idleTimer->start();
        // The periodic save needs no window: it runs from the controller.
        m_autoSaveTimer = std::make_unique<QTimer>();
        m_autoSaveTimer->setInterval(AutoSaveCheckMs);
        QObject::connect(m_autoSaveTimer.get(), &QTimer::timeout, [this] { AutoSave(); });
        m_autoSaveTimer->start();
        // Only what was loaded is written: lists written before the plug-ins
        // read theirs would replace them with empty ones.
        ListSaver = std::make_unique<TListSaver>(
            [this] {
                if (Loaded && !Closing)
                    Plugins->SaveOptions();
            },
            [this] {
                if (Loaded && !Closing)
                    SaveToFile(ProgramFolder::filePath(QStringLiteral("Options.xml")), false);
            });
        // Download changes reach the list saver through the observer list, which the destructor
        // clears first.
        Downloads->addObserver(ListSaver.get());
    }
    // Empty until LoadPlugins: a library loaded now could not be logged.
    Plugins = std::make_unique<TPlugins>();
    Options = std::make_unique<TOptions>();
    // Settings a plug-in sets by name are re-read by the windows.
    Options->OnNamedOptionChanged = [this] { Windows->updateFromOptions(); };
    // The pop-up watcher reads its settings through this pointer.
    Popup->SetOptions(Options.get());
    // The saver hears of a join as a join only after both the settings and the project index have
    // loaded. During StartUpProjects, m_projectsLoaded is still false.
    Projects->OnListChanged = [this](bool joined) {
        // The projects of the index join at start-up: nothing new to write.
        if (ListSaver)
            ListSaver->ProjectsChanged(joined && Loaded && m_projectsLoaded);
    };
    // These run once Options, History, HistoryCats, Skins and Scheduler exist, since each connect
    // step hands out pointers to them.
    connectHistoryHost();
    connectServices();
    connectProjectServices();
    connectPluginSettings();
    RegisterFileType();
}

// The plug-ins read their settings after Options.xml and write them into it
// whenever it is written, whatever the occasion.
void TSucker::connectPluginSettings()
{
    // Plugins is read at each call, so the object that LoadPlugins puts in place is the one
    // reached.
    Options->OnLoadPluginOptions = [this] {
        if (Plugins)
            Plugins->LoadOptions();
    };
    Options->OnSavePluginOptions = [this] {
        if (Plugins)
            Plugins->SaveOptions();
    };
}

// A set that already holds any plug-in is kept as it is. Otherwise the empty set made by the
// constructor is replaced, and every hook that reads Plugins at call time sees the new one.
void TSucker::LoadPlugins()
{
    if (Plugins && Plugins->Count() > 0)
        return;
    // The libraries get the one host interface, made here when the program
    // has not made it yet.
    Plugins = std::make_unique<TPlugins>(CreateSivanoCore(),
                                         [this](const QString &text, bool detail) { Log(text, detail); });
}

// Histories and categories reach the controller and the windows through one
// host object.
void TSucker::connectHistoryHost()
{
    // HistoryHost() is one shared host object. The destructor resets it, so no lambda over this
    // outlives the controller there.
    THistoryHost &host = HistoryHost();
    host.Connect(Options.get(), History.get(), HistoryCats.get());
    host.HistoryChanged = [this](TSHistoryItem *item) { DoHistoryChanged(item); };
    host.HistoryItemRemoved = [this](TSHistoryItem *item) { DoHistoryItemRemoved(item); };
    host.NewId = [this] { return NewId(); };
    host.AskWarning = [this](const QString &text) { return Windows->ask(text); };
    // Later defers a step to the event loop with a zero-delay timer, so the step runs after the
    // current event finishes rather than inside it.
    host.Later = [](std::function<void()> step) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(step));
    };
    // The windows report a missing document themselves, so the host always gets true.
    host.OpenDocument = [this](const QString &path) {
        Windows->openDocument(path);
        return true;
    };
    host.SaveProgress = [this](const QString &caption, int done, int total) {
        Windows->saveProgress(caption, done, total);
    };
}

// Skins, scheduler, update check and the settings with side effects reach
// the rest of the program through their hooks.
void TSucker::connectServices()
{
    TSkinsHooks skinHooks;
    skinHooks.PluginsSkin = [this](const QString &folder) {
        if (Plugins)
            Plugins->SetSkin(folder);
    };
    Skins->setHooks(skinHooks);

    // addDownload hands AddDownload the caller's own options. addDownloadPrompt passes a copy,
    // because AddDownloadPrompt writes into its options (file name, Cancel) and the caller's
    // record is const.
    auto addDownload = [this](const QString &url, const TDownloadOptions &options) {
        AddDownload(url, QString(), &options, QStringList(), nullptr);
    };
    auto addDownloadPrompt = [this](const QString &url, const TDownloadOptions &options) {
        TDownloadOptions record = options;
        AddDownloadPrompt(url, QString(), &record, QStringList());
    };
    auto startDownloads = [this] { StartDownloads(); };

    TSchedulerHost scheduler;
    scheduler.AddDownload = addDownload;
    scheduler.StartDownloads = startDownloads;
    // Only protocol plug-ins count: protocolAt yields null for the others, and those are skipped.
    scheduler.Protocols = [this] {
        QList<TPluginProtocol *> protocols;
        for (int i = 0; i < Plugins->Count(); ++i) {
            if (TPluginProtocol *protocol = Plugins->protocolAt(i))
                protocols.append(protocol);
        }
        return protocols;
    };
    scheduler.ProjectNames = [this] {
        QStringList names;
        for (int i = 0; i < Projects->Count(); ++i)
            names.append(Projects->Items(i)->Name);
        return names;
    };
    // Indexes outside the current project list are ignored; the status is narrowed to quint8.
    scheduler.SetProjectStatus = [this](int index, int status) {
        if (index >= 0 && index < Projects->Count())
            Projects->Items(index)->SetStatus(quint8(status));
    };
    // The scheduler's exit takes the same path as any other exit request.
    scheduler.Exit = [this] { requestExit(); };
    Scheduler->setOptions(Options.get());
    Scheduler->setHost(scheduler);

    TUpdateHost &update = UpdateHost();
    // The shared host is emptied first, so no hook from an earlier setup remains set.
    update = TUpdateHost();
    update.Options = Options.get();
    update.StartDirectDownload = [this](const QString &url, TNotifier *notifier) {
        return StartInMemoryDownload(Plugins.get(), url, notifier);
    };
    update.Ask = [this](const QString &question) { return Windows->ask(question); };
    update.ShowMessage = [this](const QString &text) { Windows->showMessage(text); };
    update.AddDownloadPrompt = addDownloadPrompt;
    update.StartDownloads = startDownloads;
    update.SaveOptions = [this] { Save(); };
    update.Log = [this](const QString &text) { Log(text); };

    TSettingEffectsHost effects;
    effects.SetTrayActive = [this](bool active) { Windows->traySetActive(active); };
    effects.IsSupportedUrl = [this](const QString &url) { return Plugins->protocolForScheme(urlScheme(url)) != nullptr; };
    // The clipboard monitor tests extensions as the browser interception does.
    effects.IsMonitoredExtension = [this](const QString &extension) { return IsMonitoredExtension(extension); };
    effects.LastUrl = [this] { return LastUrl; };
    // The time is stored with the address, so Intercept's repeat guard measures from this moment
    // too.
    effects.SetLastUrl = [this](const QString &url) {
        LastUrl = url;
        LastUrlTime = QDateTime::currentDateTime();
    };
    effects.Log = [this](const QString &text, bool detail) { Log(text, detail); };
    effects.AddDownloadPrompt = addDownloadPrompt;
    effects.StartDownloads = startDownloads;
    effects.ProgramPath = [] {
        return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    };
    SettingEffects = std::make_unique<TSettingEffects>(Options.get(), effects);
    // Options reports the setting's index and new value here, and the effects object acts on it.
    Options->OnApplySetting = [this](int index, bool value) {
        if (SettingEffects)
            SettingEffects->Apply(index, value);
    };
}

// When OnExitRequest is set, that handler alone deals with the request. Without it, the exit steps
// run here and the event loop is asked to quit.
void TSucker::requestExit()
{
    if (OnExitRequest) {
        OnExitRequest(this);
        return;
    }
    runExitSteps();
    QCoreApplication::quit();
}

// Projects and start points take their identifiers, log lines and change
// events from the controller.
void TSucker::connectProjectServices()
{
    TProjectServices &services = ProjectServices();
    services.NewId = [this] { return NewId(); };
    services.Log = [this](const QString &text, bool detail) { Log(text, detail); };
    // Project changes and project additions both raise OnProjectAdded.
    services.ProjectChanged = [this](TSProject *project) { DoProjectAdded(project); };
    services.AddDownload = [this](const QString &url, TSProject *owner) {
        return AddDownload(url, QString(), nullptr, {}, owner);
    };
    services.ConfirmUrls = [this](const QString &urls, const QString &projectName, QStringList *ticked) {
        return Windows->confirmUrls(urls, projectName, ticked);
    };
    // A disposed project is not deleted at once: it goes to the delete spool, and AppIdle frees it
    // on a later pass.
    services.Dispose = [this](TSProject *project) { AddToDeleteSpool(project); };
    services.SaveProgress = [this](const QString &caption, int done, int total) {
        Windows->saveProgress(caption, done, total);
    };
    services.SetNotifier = [this](TPluginDownload *download, TNotifier *notifier) {
        Downloads->setHandler(download, notifier);
    };
    // A null project has the empty string as its name.
    HistoryHost().ProjectName = [](TSProject *project) { return project ? project->Name : QString(); };
}

// Closing is set first: the list saver callbacks and StartDownloads test it, so nothing saves or
// schedules while parts are being freed.
TSucker::~TSucker()
{
    Closing = true;
    // No view hears of downloads while everything goes.
    Downloads->clearObservers();
    ListSaver.reset();
    // Nothing may reach the controller through the update check once it goes.
    UpdateHost() = TUpdateHost();
    // The timers go before the objects their lambdas call, since AppIdle and AutoSave use Plugins,
    // Options and Projects.
    m_idleTimer.reset();
    m_autoSaveTimer.reset();
    // Every thread and timer that calls into the controller stops before
    // anything it uses goes: the meter (speed, tick, bitmap), the pop-up
    // watcher (statistics, sounds, skins, hints), the hot keys and the
    // clipboard watcher (dialogs, downloads).
    if (ThreadMeter)
        ThreadMeter->Stop();
    ThreadMeter.reset();
    SpeedBitmap = QImage();
    Popup.reset();
    ShortCuts.reset();
    HotKeys.reset();
    SettingEffects.reset();
    // The shared hosts hold lambdas over this. Resetting them keeps a later call from reaching a
    // freed controller.
    HistoryHost().Reset();
    ProjectServices() = TProjectServices();
    Skins.reset();
    Statistics.reset();
    Projects.reset();
    History.reset();
    Sounds.reset();
    WavePlayer.reset();
    ScrollLock.reset();
    HistoryCats.reset();
    DeleteSpool.clear();
    Dde.reset();
    Desktop.reset();
    Options.reset();
    Scheduler.reset();
    // The plug-ins' downloads hold host notifiers, whose tray icons the
    // windows made: the windows go after them.
    Plugins.reset();
    Windows.reset();
    // The download events go after the plug-ins, whose downloads were attached to them with their
    // notifiers.
    Downloads.reset();
    // The translator goes last. Translator() would make a new one if anything asked for it after
    // this point.
    m_translator.reset();
}

bool TSucker::eventsAllowed() const
{
    // No handler is called while QCoreApplication shuts down. DoProjectAdded, ToStatus, Refresh,
    // StartDownloads and DataReceived all test this.
    return !QCoreApplication::closingDown();
}

// A line the current settings do not want is held with its second until releaseHeldLog, as long as
// fewer than MaxHeldLogLines are held. Lines beyond that limit are lost. After release, unwanted
// lines are simply dropped.
void TSucker::Log(const QString &Text, bool Detail)
{
    // Masking runs a pattern over the text: only for a line that is written.
    if (logWanted(Detail))
        writeLogLine(LogFile::safeText(Text));
    else if (!m_logSettingsRead && m_heldLog.size() < MaxHeldLogLines)
        m_heldLog.push_back({QDateTime::currentMSecsSinceEpoch() / 1000, Detail, Text});
}

void TSucker::releaseHeldLog()
{
    // LoadOptions calls this once the stored settings are in Options. Each held line is tested
    // again against those settings and written with the second it was logged, so its stamp shows
    // when it happened.
    m_logSettingsRead = true;
    for (const HeldLogLine &line : m_heldLog) {
        if (logWanted(line.detail))
            writeLogLine(LogFile::safeText(line.text), line.second);
    }
    m_heldLog.clear();
    // Nothing is held after release, so the buffer's memory is given back.
    m_heldLog.shrink_to_fit();
}

bool TSucker::logWanted(bool detail) const
{
    // Nothing is written while the global controller or the options are missing, as during
    // construction or teardown. Detail lines also need the detail-log setting.
    if (!Sucker || !Options || !Options->GetBool(optUseLog))
        return false;
    return !detail || Options->GetBool(optDetailLog);
}

void TSucker::writeLogLine(const QString &safeText)
{
    writeLogLine(safeText, QDateTime::currentMSecsSinceEpoch() / 1000);
}

void TSucker::writeLogLine(const QString &safeText, qint64 second)
{
    // The stamp "[date time] " is built in the system locale and kept as UTF-8 bytes. It is
    // rebuilt only when the second changes: three lines at second 1000 and one at 1001 build it
    // twice.
    if (second != m_logStampSecond) {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        m_logStamp = (QLatin1Char('[') + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                      + locale.toString(now.time(), QLocale::LongFormat) + QStringLiteral("] "))
                         .toUtf8();
        m_logStampSecond = second;
    }
    LogFile::writeLine(m_logStamp, safeText);
}

void TSucker::AppException(QObject *Sender, const std::exception &E)
{
    const QString indent(5, QLatin1Char(' '));
    // The name is that of the exception's dynamic type, because typeid is applied to a reference
    // to a polymorphic class. Next come what(), then a line of object names from Sender up through
    // its parents, then a line with the class chain of Sender's meta object.
    QString text = QStringLiteral("EXCEPTION: ") + LogFile::safeText(demangledName(typeid(E)))
                   + QStringLiteral(" => ") + LogFile::safeText(QString::fromUtf8(E.what()));
    if (Sender) {
        QString components;
        for (const QObject *o = Sender; o; o = o->parent())
            components += LogFile::safeText(o->objectName()) + QLatin1Char(' ');
        text += QLatin1Char('\n') + indent + components;
    }
    // Without a Sender, the class line holds only the indent.
    QString classes;
    for (const QMetaObject *m = Sender ? Sender->metaObject() : nullptr; m; m = m->superClass())
        classes += QString::fromLatin1(m->className()) + QLatin1Char(' ');
    text += QLatin1Char('\n') + indent + classes;
    // The text bypasses Log: it is written at once when logging is on and is never held.
    if (logWanted(false))
        writeLogLine(text);
}

QString TSucker::FormatSize(qint64 Size) const
{
    // Zero gives an empty string, which FormatSpeed turns into "0 k". A negative size falls into
    // the byte branch below.
    if (Size == 0)
        return QString();
    // The system's decimal separator, but no thousands separator.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Up to and including 1024 bytes the size shows as, for example, "512 B", or as "<1 KB" with
    // the small-size setting. Above that, the value is divided by 1024 at each step. 1536 gives
    // "1.5 KB". 5,000,000 gives 4882.8 KB, which is past 1024, so "4.8 MB". 3,221,225,472 gives
    // "3.000 GB", with three decimals.
    if (Size <= 1024) {
        if (Options && Options->GetBool(optDisplaySmallSize))
            return QStringLiteral("<1 KB");
        return QString::number(Size) + QStringLiteral(" B");
    }
    double v = double(Size) / 1024;
    if (v <= 1024)
        return locale.toString(v, 'f', 1) + QStringLiteral(" KB");
    v /= 1024;
    if (v <= 1024)
        return locale.toString(v, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(v / 1024, 'f', 3) + QStringLiteral(" GB");
}

QString TSucker::FormatSpeed(qint64 Speed) const
{
    const QString text = FormatSize(Speed);
    return text.isEmpty() ? QStringLiteral("0 k") : text;
}

qint32 TSucker::NewId()
{
    // Identifiers are always positive. A counter at zero or below starts again at 1, and after
    // 2147483647 comes 1: NextId 2147483647 returns that value and leaves NextId at 1.
    if (NextId <= 0)
        NextId = 1;
    const qint32 id = NextId;
    NextId = id == std::numeric_limits<qint32>::max() ? 1 : id + 1;
    return id;
}

void TSucker::AddFilter(const QString &Pattern)
{
    // The duplicate test is exact and case-sensitive, so "*.ZIP" and "*.zip" can both be kept.
    if (Pattern.isEmpty() || Options->Filters.contains(Pattern))
        return;
    Options->Filters.append(Pattern);
}

// Items are compared whole and case-insensitively but are not trimmed. Ext "ZIP" is found in
// "exe,zip" but not in "exe, zip", whose item is " zip". An empty item matches an empty Ext.
bool TSucker::ExtensionInList(const QString &Ext, const QString &List)
{
    // Asked for every link and file: the list is walked in place.
    for (const QStringView item : QStringTokenizer(List, u',')) {
        if (item.compare(Ext, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Also reached when a project changes, through ProjectServices().ProjectChanged.
void TSucker::DoProjectAdded(TSProject *Project)
{
    if (OnProjectAdded && eventsAllowed())
        OnProjectAdded(this, Project);
}

void TSucker::DoHistoryChanged(TSHistoryItem *Item)
{
    // The save is requested before the views hear of the change, whatever they then do with the
    // event.
    historyToSave();
    if (OnHistoryChanged && eventsAllowed())
        OnHistoryChanged(this, Item);
}

void TSucker::DoHistoryItemRemoved(TSHistoryItem *Item)
{
    historyToSave();
    if (OnHistoryItemRemoved && eventsAllowed())
        OnHistoryItemRemoved(this, Item);
}

void TSucker::historyToSave()
{
    // Project histories tell nothing here; only the global one is kept in
    // the settings, and only when the user asks for it.
    if (ListSaver && Loaded && Options->GetBool(optSaveHistory))
        ListSaver->SettingsChanged();
}

void TSucker::CategoriesChanged()
{
    if (ListSaver && Loaded)
        ListSaver->SettingsChanged();
}

void TSucker::PlaySound(const QString &Event)
{
    // The event is logged even when sounds are off.
    Log(QStringLiteral("Play Sound ") + Event, true);
    if (Options->GetBool(optNoSound))
        return;
    // A sound already playing is stopped before the lookup, so an event without a stored sound
    // still silences it.
    WavePlayer->stop();
    const XmlElement *entry = Sounds ? Sounds->child(Event) : nullptr;
    if (!entry)
        return;
    QString file = entry->value();
    if (file.isEmpty())
        return;
    // Stored settings may carry the other separator.
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A relative path without a drive colon is resolved in the program folder: "Sounds\a.wav"
    // becomes the program folder's "Sounds/a.wav". "C:\a.wav" only has its separators turned.
    if (QDir::isRelativePath(file) && !file.contains(QLatin1Char(':')))
        file = ProgramFolder::filePath(file);
    WavePlayer->play(file);
}

void TSucker::ToStatus(const QString &Text)
{
    // Hints go to the detail log even when no handler shows them.
    Log(QStringLiteral("HINT ") + Text, true);
    if (OnStatusMessage && eventsAllowed())
        OnStatusMessage(this, Text);
}

void TSucker::Notify(const QString &Title, const QString &Text, const QString &File, const QString &FailedProject)
{
    // LastFile and LastFailedProject are kept for TrayBalloonClick whatever is shown.
    LastFile = File;
    LastFailedProject = FailedProject;
    // A hint appears only when hints are enabled, hints-when-minimised is on and TrayIconTag is 1,
    // which AppMinimize sets. It is a five-second tray balloon when the program minimises to a
    // tray that can show balloons, otherwise a hint window.
    if (!Options->GetBool(optHintsDisabled) && Options->GetBool(optHintsMinimized) && TrayIconTag == 1) {
        if (Options->GetBool(optMinimizeTray) && Windows->trayCanShowBalloons()) {
            ShowBalloon(Title, Text, 5000, TBalloonIcon::Info);
        } else {
            // The auto-close delay is clamped to 0–86400 seconds and turned into milliseconds, so
            // 10 gives 10000. With auto-close off the delay is 0.
            const int autoClose = Options->GetBool(optAutoCloseMsg)
                                      ? int(std::clamp<qint64>(Options->GetInt(optAutoCloseDelay), 0, 86400)) * 1000
                                      : 0;
            Windows->showHint(Title, Text, autoClose);
        }
    }
    // The plug-ins get the text as a "notify" message in every case, shown or not.
    Plugins->SendMessage(QStringLiteral("notify"), Text);
}

void TSucker::ShowBalloon(const QString &Title, const QString &Text, int Timeout, TBalloonIcon Icon)
{
    Log(QStringLiteral("Balloon ") + Title + QLatin1Char('/') + Text, true);
    Windows->trayShowBalloon(Title, Text, Timeout, Icon);
}

void TSucker::ExecAgent(const QString &Page, QObject *Form)
{
    // With the assistant off, help is the manual.
    if (Options->GetBool(optDisableMentorix)) {
        OpenManualPage(Page);
        return;
    }
    const QString language = Options->GetStr(optLanguage);
    // Both come from outside (settings, plug-ins): each must stay one name
    // inside the script folder. An unset language has no folder of its own
    // and plays the English page.
    const auto plainName = [](const QString &name) {
        return !name.isEmpty() && TSUtils::safePathComponent(name) == name;
    };
    if ((!language.isEmpty() && !plainName(language)) || !plainName(Page)) {
        Log(QStringLiteral("Assistant: no script for page \"%1\" in language \"%2\"")
                .arg(Page, language));
        OpenManualPage(QString());
        return;
    }
    // Lookup order for a page: the chosen language's script, then the English one, then the
    // manual. For language "French" and page "Main" it tries Mentorix/French/Main.xml, then
    // Mentorix/English/Main.xml, then the manual page for "Main".
    QString file;
    if (!language.isEmpty())
        file = ProgramFolder::installedFilePath(QStringLiteral("Mentorix/%1/%2.xml").arg(language, Page));
    if (file.isEmpty() || !QFileInfo::exists(file))
        file = ProgramFolder::installedFilePath(QStringLiteral("Mentorix/English/%1.xml").arg(Page));
    if (QFileInfo::exists(file)) {
        // The script player gets the language name in lower case.
        Windows->playAgentScript(file, language.toLower(), Form);
        return;
    }
    OpenManualPage(Page);
}

QString TSucker::ManualPage(const QString &Page, const QString &language)
{
    // The page of the manual that tells of each window: named after the
    // window, or after the group of pages it belongs to.
    static const QList<std::pair<const char *, const char *>> exact = {
        {"Main", "main"}, {"Main_Stats", "statistics"}, {"Main_ProjectProp", "properties"},
        {"Main_DownloadProperties", "main"}, {"Main_Resume", "resume"},
        {"Options_Http", "connections"}, {"Options_Ftp", "connections"}, {"Options_Nntp", "connections"},
        {"Options_HttpProxy", "connections"}, {"Options_FtpProxy", "connections"}, {"Options_Remote", "remote"},
        {"Options_RemPop", "remote"}, {"Options_Spams", "remote"}, {"Options_Filters", "filters"},
        {"Options_Popups", "filters"},
    };
    // The exact table is searched first. The prefixes below apply only when no entry matched.
    QString name;
    for (const auto &[page, manual] : exact)
        if (Page == QLatin1String(page))
            name = QLatin1String(manual);
    // "Main_Queue" gives "queue", and any "Options_…" page gives "preferences". A page with none
    // of these prefixes gets no name, and the index opens.
    if (name.isEmpty()) {
        if (Page.startsWith(QLatin1String("Main_")))
            name = Page.mid(5).toLower();
        else if (Page.startsWith(QLatin1String("Options_")))
            name = QStringLiteral("preferences");
        else if (Page.startsWith(QLatin1String("New_")))
            name = QStringLiteral("newjob");
        else if (Page.startsWith(QLatin1String("Explorer_")))
            name = QStringLiteral("explorers");
    }
    // Only French maps to the "fr" folder; every other language reads "en". For example,
    // "Main_Stats" in German opens Help/en/statistics.html when that file exists.
    const QString folder = language.compare(QLatin1String("French"), Qt::CaseInsensitive) == 0 ? QStringLiteral("fr")
                                                                                                 : QStringLiteral("en");
    const QString file = ProgramFolder::installedFilePath(QStringLiteral("Help/%1/%2.html").arg(folder, name));
    // A name that is not one plain path component, or a file that is missing, falls back to the
    // same folder's index.html.
    if (!name.isEmpty() && TSUtils::safePathComponent(name) == name && QFileInfo::exists(file))
        return file;
    return ProgramFolder::installedFilePath(QStringLiteral("Help/%1/index.html").arg(folder));
}

void TSucker::OpenManualPage(const QString &Page)
{
    // Through the windows, which tell the user of a manual that is missing.
    Windows->openDocument(ManualPage(Page, Options->GetStr(optLanguage)));
}

qint32 TSucker::GetSpeed()
{
    // The plug-ins' total is clamped to 0..2147483647 before it becomes LastSpeed, which
    // UpdateTrayIcon reads. So each speed read, the meter's hook among them, can switch the tray
    // icon.
    LastSpeed = qint32(std::clamp<qint64>(Plugins->GetSpeed(), 0, std::numeric_limits<qint32>::max()));
    UpdateTrayIcon();
    return LastSpeed;
}

qint32 TSucker::GetActiveCount()
{
    return Plugins->GetActiveCount();
}

qint32 TSucker::GetRemainingCount()
{
    // Pending plug-in downloads plus each project's files still to fetch (total minus current),
    // summed in 64 bits and clamped to the qint32 range. A project that counts more current than
    // total files lowers the sum.
    qint64 remaining = Plugins->GetPendingCount();
    for (int i = 0; i < Projects->Count(); ++i) {
        const TSProject *p = Projects->Items(i);
        remaining += qint64(p->TotalFiles) - p->CurrentFiles;
    }
    return qint32(std::clamp<qint64>(remaining, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

void TSucker::StopPlugins()
{
    Plugins->StopAll();
}

void TSucker::Refresh()
{
    // During shutdown nothing runs. Otherwise: scheduler tick, then the tray icon, then the views.
    if (!eventsAllowed())
        return;
    Scheduler->Tick();
    UpdateTrayIcon();
    if (OnRefresh)
        OnRefresh(this);
}

void TSucker::ProjectClosed(TSProject *Project)
{
    if (!Project)
        return;
    // Views hear of the close before the project leaves the list.
    if (OnProjectRemoved)
        OnProjectRemoved(this, Project);
    Projects->Remove(Project->Id);
    // The recent list loses empty entries and any earlier copy of this file, gets the file at the
    // front, and is cut to ProjectHistoryLimit entries. Closing b.spf turns "a.spf,b.spf,c.spf"
    // into "b.spf,a.spf,c.spf".
    QStringList recent = CommaText::split(Options->GetStr(optProjectHistory));
    recent.removeAll(QString());
    recent.removeAll(Project->File);
    recent.prepend(Project->File);
    while (recent.size() > ProjectHistoryLimit)
        recent.removeLast();
    Options->SetStr(optProjectHistory, CommaText::join(recent));
}

void TSucker::AddToDeleteSpool(QObject *Object)
{
    // A null object is ignored. From here on the spool owns the object until AppIdle frees it.
    if (!Object)
        return;
    Log(QStringLiteral("Adding to delete spool ") + className(Object), true);
    DeleteSpool.emplace_back(Object);
}

void TSucker::AppIdle()
{
    // Runs every IdleIntervalMs from the idle timer.
    if (!DeleteSpool.empty()) {
        // Freeing an object may spool another: that one waits for the next pass.
        std::vector<std::unique_ptr<QObject>> spool;
        spool.swap(DeleteSpool);
        // The detail setting is read once per pass.
        const bool detail = Options->GetBool(optDetailLog);
        if (detail)
            Log(QStringLiteral("Cleaning delete spool"));
        for (auto &object : spool) {
            // A project whose content is still being analysed (the analysis
            // waits for its parser while events run) is freed on a later pass.
            const auto *project = qobject_cast<const TSProject *>(object.get());
            if (project && project->Analysing()) {
                DeleteSpool.push_back(std::move(object));
                continue;
            }
            if (detail)
                Log(QStringLiteral("Freeing ") + className(object.get()));
            object.reset();
        }
        if (detail)
            Log(QStringLiteral("Cleaning delete spool End"));
    }
    // The plug-ins get their idle turn on every pass, whether or not anything was spooled.
    Plugins->Idle();
}

void TSucker::RegisterFileType()
{
    // Without an application object the program path is empty.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // The icon of the installed theme, named as in the menu entry.
    TSUtils::RegisterExtension(QStringLiteral("sivano"), QStringLiteral("Sivano"), program, QStringLiteral(".spf"));
}

bool TSucker::OpenProject(const QString &fileName, bool fromOutside)
{
    // An empty name fails at once.
    if (fileName.isEmpty())
        return false;
    // Downloads start only when Reopen reports success. The result is whether the file is open
    // afterwards, not what Reopen returned.
    if (Projects->Reopen(fileName, fromOutside))
        StartDownloads();
    return Projects->isOpen(fileName);
}

void TSucker::SetWindowServices(std::unique_ptr<WindowServices> services)
{
    // A null argument puts the headless windows back, so SetWindowServices never leaves Windows
    // null.
    if (services)
        Windows = std::move(services);
    else
        Windows = std::make_unique<HeadlessWindows>();
}

void TSucker::SetTrayPopup(QObject *Menu)
{
    Windows->traySetPopup(Menu);
}

void TSucker::SetTrayHint(const QString &Hint)
{
    Windows->traySetHint(Hint);
}

void TSucker::SetOnTrayClick(std::function<void()> Handler)
{
    Windows->traySetOnClick(std::move(Handler));
}

void TSucker::SetOnTrayDblClick(std::function<void()> Handler)
{
    Windows->traySetOnDblClick(std::move(Handler));
}

void TSucker::AppMinimize()
{
    Log(QStringLiteral("Application Minimized "), true);
    // The application hides only when the tray is active. TrayIconTag 1 marks the minimised state
    // that Notify tests.
    if (Windows->trayActive())
        Windows->hideApplication();
    TrayIconTag = 1;
}

void TSucker::AppRestore()
{
    Log(QStringLiteral("Application Restored "), true);
    TrayIconTag = 0;
}

void TSucker::UpdateTrayIcon()
{
    // Before LoadOptions the icon is left alone.
    if (!Loaded)
        return;
    // TrayState 0 shows the off icon, 1 the on icon and 2 the pop-up icon set by PopupKilled. The
    // icon is set only when the state changes, so a steady speed costs no icon call. After a
    // pop-up (state 2), a speed of 0 sets the off icon and any speed above 0 sets the on icon.
    if (LastSpeed > 0 && Skins->TrayState != 1) {
        Windows->traySetIcon(Skins->TrayOn);
        Skins->TrayState = 1;
    } else if (LastSpeed == 0 && Skins->TrayState != 0) {
        Windows->traySetIcon(Skins->TrayOff);
        Skins->TrayState = 0;
    }
}

void TSucker::PopupKilled()
{
    Statistics->AddPopup();
    PlaySound(QStringLiteral("PopupKilled"));
    // The pop-up icon is shown only when the skin has one. It stays until UpdateTrayIcon sees a
    // speed that calls for another state.
    if (!Skins->TrayPopup.isNull()) {
        Windows->traySetIcon(Skins->TrayPopup);
        Skins->TrayState = 2;
    }
}

void TSucker::TrayBalloonClick()
{
    // A failed project wins over a file when both are stored. When ReopenFailures finds no
    // project, nothing is shown.
    if (!LastFailedProject.isEmpty()) {
        // A file that no longer reads says so in a box.
        if (TSProject *project = Projects->ReopenFailures(LastFailedProject))
            Windows->showProjectFailures(project);
        return;
    }
    // A file moved or deleted since is told to the user by the windows.
    if (!LastFile.isEmpty())
        Windows->openDocument(LastFile);
}

void TSucker::TrayBalloonClose()
{
    // A click after this opens nothing until Notify stores new values.
    LastFile.clear();
    LastFailedProject.clear();
}

void TSucker::LoadFromFile(const QString &FileName)
{
    // OptionsFile records the name even when the file is missing.
    OptionsFile = FileName;
    XmlDocument doc;
    // A missing file loads defaults from an empty document. An unreadable file, or one whose root
    // is not "Options" (compared case-insensitively), is set aside and defaults load instead.
    if (QFileInfo::exists(FileName)) {
        QString error;
        if (!doc.loadFromFile(FileName))
            error = doc.errorString();
        else if (doc.root()->name().compare(QLatin1String("Options"), Qt::CaseInsensitive) != 0)
            error = Strings::OptionsNotSettings;
        if (!error.isEmpty()) {
            doc.clear();
            setBrokenOptionsAside(FileName, error);
        }
    }
    // LoadOptions runs in every case, so Loaded becomes true and later saves go ahead.
    LoadOptions(doc.root());
}

QString TSucker::BrokenOptionsName(const QString &FileName)
{
    return BrokenFile::asideName(FileName);
}

// The user's file is never written over unseen: it moves aside, and the
// user is told where it went. The language chosen is in that file: the
// message speaks the desktop's language.
void TSucker::setBrokenOptionsAside(const QString &fileName, const QString &error)
{
    const auto translated = [](const char *key, const QString &english) {
        // Keys look up a translation in the desktop's language, with the English text as the
        // fallback.
        return TranslatorStrings::systemText(QString::fromLatin1(key), english);
    };
    // Only the not-settings reason is one of the program's own texts and gets translated. A parser
    // error is shown as it came.
    const QString why = error == Strings::OptionsNotSettings ? translated("OptionsNotSettings", error) : error;
    const QString backup = BrokenFile::keep(fileName, true);
    // An empty name from keep means the broken file could not be kept aside, and that case gets
    // its own message without a backup name.
    const QString text = backup.isEmpty()
                             ? Strings::formatText(translated("OptionsBrokenNotKept", Strings::OptionsBrokenNotKept),
                                                   {fileName, why})
                             : Strings::formatText(translated("OptionsBroken", Strings::OptionsBroken),
                                                   {fileName, why, backup});
    Log(text);
    Windows->showMessage(text);
}

void TSucker::LoadOptions(const XmlElement *Root)
{
    Log(QStringLiteral("MAIN Load Options "), true);
    // Each part is a direct child of the root; a null root gives null for every part.
    const auto part = [Root](const char *name) {
        return Root ? Root->child(QString::fromLatin1(name)) : nullptr;
    };
    // Owners load in this order; a missing element loads nothing.
    // Without a stored element the skins still apply the built-in look.
    Skins->LoadFromXml(part("Skins"));
    // Without a stored element the default hot keys are still registered.
    ShortCuts->LoadFromXml(part("Shortcuts"));
    if (const XmlElement *e = part("History"))
        History->LoadFromXml(e);
    if (const XmlElement *e = part("Sounds")) {
        // The stored element replaces the sound table whole, and the table's name is set back to
        // "Sounds" after the copy.
        Sounds->assign(*e);
        Sounds->setName(QStringLiteral("Sounds"));
    }
    if (const XmlElement *e = part("HistoryCats"))
        HistoryCats->LoadFromXml(e);
    if (const XmlElement *e = part("Popups"))
        Popup->LoadFromXml(e);
    if (const XmlElement *e = part("Statistics"))
        Statistics->LoadFromXml(e);

    // The language is decided before the settings load, which keeps it.
    Options->FirstLaunch = false;
    // No Language element means English. applyFirstLaunch may replace it with French, once per
    // user account.
    const XmlElement *language = part("Language");
    Options->SetStr(optLanguage, language ? language->value() : QStringLiteral("English"));
    applyFirstLaunch();

    Projects->LoadFromXml(part("Projects"));
    // Loaded is set before the options proper load, so UpdateTrayIcon acts now and list saves
    // requested from here on are written.
    Loaded = true;
    UpdateTrayIcon();
    Options->LoadFromXml(Root);
    // Held lines wait until this point because only now are the stored log settings in Options.
    releaseHeldLog();
    // Stands for a received-bytes report of no bytes: the tick runs once.
    Refresh();
    Log(TSUtils::GetVersionString() + QLatin1Char(' ') + Strings::LogStart);
}

void TSucker::applyFirstLaunch()
{
    UserRegistry key;
    // The registry marker makes the rest run once per user account: it stores the marker, picks
    // French when the default locale is French, and flags FirstLaunch.
    if (key.hasValue(QStringLiteral("FirstLaunch")))
        return;
    key.setValue(QStringLiteral("FirstLaunch"), qint32(0));
    if (QLocale().language() == QLocale::French)
        Options->SetStr(optLanguage, QStringLiteral("French"));
    Options->FirstLaunch = true;
}

void TSucker::SaveOptions(XmlElement *Root, bool SaveProjects)
{
    // OnSaveBounds runs first so window positions are in Options before Options writes itself,
    // last, into the root. SaveProjects goes to the project list: the list saver passes false,
    // Save passes true.
    if (OnSaveBounds)
        OnSaveBounds(this);
    Root->setName(QStringLiteral("Options"));
    Root->setAttribute(QStringLiteral("Version"), QStringLiteral("1.1"));
    ShortCuts->SaveToXml(Root->addChild(QStringLiteral("Shortcuts")));
    Projects->SaveToXml(Root->addChild(QStringLiteral("Projects")), SaveProjects);
    History->SaveToOptions(Root->addChild(QStringLiteral("History")));
    Root->addChild(QStringLiteral("Sounds"))->assign(*Sounds);
    Popup->SaveToXml(Root->addChild(QStringLiteral("Popups")));
    Statistics->SaveToXml(Root->addChild(QStringLiteral("Statistics")));
    Skins->SaveToXml(Root->addChild(QStringLiteral("Skins")));
    HistoryCats->SaveToXml(Root->addChild(QStringLiteral("HistoryCats")));
    Options->SaveToXml(Root);
}

bool TSucker::SaveToFile(const QString &FileName, bool SaveProjects)
{
    XmlDocument doc(QStringLiteral("Options"));
    SaveOptions(doc.root(), SaveProjects);
    XmlDocument::SaveOptions how;
    how.privateFile = true;  // proxy passwords and logins are stored as typed
    // On a failed write, the document's error is logged and false is returned.
    if (doc.saveToFile(FileName, how))
        return true;
    Log(QStringLiteral("Options not saved: ") + doc.errorString());
    return false;
}

void TSucker::Save()
{
    // Before LoadOptions nothing is written, since a save then would put the built-in defaults
    // over the stored file.
    if (!Loaded) {
        Log(QStringLiteral("Options not saved: they were never loaded"), true);
        return;
    }
    SaveToFile(ProgramFolder::filePath(QStringLiteral("Options.xml")), true);
}

void TSucker::StartUp()
{
    StartUpSettings();
    StartUpProjects();
}

void TSucker::StartUpSettings()
{
    // A kill in the middle of writing the settings or a list leaves its
    // temporary file; one copy of the program runs in a folder.
    SavedFiles::removeWriteLeftovers(ProgramFolder::path());
    LoadFromFile(ProgramFolder::filePath(QStringLiteral("Options.xml")));
    // The translator exists, with the program's strings registered, before any language file is
    // loaded into it.
    Translator();
    const QString language = Options->GetStr(optLanguage);
    StartLanguageRefused = false;
    QString why;
    // English is never loaded from a file here; every other language must load.
    if (language.compare(QLatin1String("English"), Qt::CaseInsensitive) != 0 && !ApplyLanguage(language, &why)) {
        // The choice stays stored and the file as it is: a mended file is
        // used again on the next start.
        StartLanguageRefused = true;
        // No language is loaded: the box speaks the desktop's one.
        Windows->showMessage(Strings::formatText(
            TranslatorStrings::systemText(QStringLiteral("ErrorStartLanguage"), Strings::ErrorStartLanguage),
            {language, why}));
    }
    MakeDefaultDownloadFolder();
}

// A first start on a fresh account may find no download folder of the
// desktop's yet: the default one is made rather than failing every
// download. A folder the user chose is left as it is.
void TSucker::MakeDefaultDownloadFolder()
{
    // Only the built-in default folder is made, and only when it is not yet a folder. An empty
    // setting or a folder the user chose returns at once. A failure is logged and shown, and
    // start-up goes on.
    const QString folder = Options->GetStr(optDownloadDir);
    if (folder.isEmpty() || folder != TOptions::DefaultStr(optDownloadDir) || QFileInfo(folder).isDir())
        return;
    if (QDir().mkpath(folder)) {
        Log(QStringLiteral("Download folder made: ") + folder);
        return;
    }
    Log(QStringLiteral("Download folder not made: ") + folder);
    Windows->showMessage(Strings::formatText(Strings::ErrorFolder, {folder}));
}

void TSucker::StartUpProjects()
{
    Projects->LoadAll();
    // m_projectsLoaded turns true only after LoadAll, so projects joining during the load are not
    // reported as a join (see the OnListChanged hook).
    m_projectsLoaded = true;
    StartDownloads();
}

TranslatorStrings &TSucker::Translator()
{
    // Made on first use, with the program's strings registered once. Later calls return the same
    // object.
    if (!m_translator) {
        m_translator = std::make_unique<TranslatorStrings>();
        Strings::RegisterStrings(*m_translator);
    }
    return *m_translator;
}

void TSucker::TellMissingProtocols()
{
    // Nothing to tell when no folder was looked in (no host to load for).
    const QString folder = Plugins->Folder();
    // A folder was searched, yet no protocol plug-in was found: no address can be downloaded, so
    // the user is told.
    if (folder.isEmpty() || Plugins->ProtocolCount() > 0)
        return;
    Log(QStringLiteral("No protocol plug-in in ") + folder);
    Windows->showMessage(Strings::formatText(Strings::NoProtocolPlugins, {folder}));
}

bool TSucker::ApplyLanguage(const QString &Name, QString *Why)
{
    const QString file = TranslatorStrings::languageFile(Name);
    // A missing file is named by its path, or by the language name when languageFile finds none.
    // Why, when given, gets the reason for the user, and the log gets it too.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        Log(QStringLiteral("Language not applied: no language file for ") + Name);
        if (Why)
            *Why = Strings::formatText(Strings::LanguageNoFile, {file.isEmpty() ? Name : file});
        return false;
    }
    QString error;
    if (!Translator().loadFromFile(file, &error)) {
        Log(error + QStringLiteral(" (") + file + QLatin1Char(')'));
        if (Why)
            *Why = error + QStringLiteral(" (") + file + QLatin1Char(')');
        return false;
    }
    // Only a loaded file changes the stored language and the plug-ins' language; a refused one
    // leaves both as they were.
    Options->SetStr(optLanguage, Name);
    Plugins->SetLanguage(Name);
    return true;
}

void TSucker::AddPopupDialog()
{
    const TAddPopupAnswer answer = Windows->askAddPopup();
    if (!answer.Accepted)
        return;
    QStringList titles = Popup->Titles();
    bool changed = false;
    // Titles already present (compared case-insensitively) and titles that HasLiteral refuses are
    // skipped. The watcher gets a new list only when something was added.
    for (const QString &title : answer.Chosen()) {
        // The dialog refuses a rule that would close every watched window;
        // an answer from elsewhere is held to the same.
        if (!TSUtils::HasLiteral(title) || titles.contains(title, Qt::CaseInsensitive))
            continue;
        titles.append(title);
        changed = true;
    }
    if (changed)
        Popup->SetTitles(titles);
}

void TSucker::runExitSteps()
{
    // Runs once, however many paths ask. Pending list saves are dropped because the full save
    // follows. The plug-ins stop first, so the save writes their state after stopping.
    if (m_exitStepsDone)
        return;
    m_exitStepsDone = true;
    Closing = true;
    // The save below writes everything.
    if (ListSaver)
        ListSaver->Cancel();
    StopPlugins();
    Save();
}

TPluginDownload *TSucker::CreateDownload(const QString &Url)
{
    // Null when the address has no scheme or no plug-in serves it.
    const QString scheme = urlScheme(Url);
    if (scheme.isEmpty())
        return nullptr;
    TPluginProtocol *protocol = Plugins->protocolForScheme(scheme);
    return protocol ? protocol->CreateDownload(Url) : nullptr;
}

TPluginDownload *TSucker::AddDownload(const QString &Url, const QString &Referer, const TDownloadOptions *Options,
                                      const QStringList &Values, TSProject *Project)
{
    // The parameter Options hides the member, so this->Options is the program's settings. A null
    // download (no plug-in for the address) still raises OnDownloadAdd with null and logs the add
    // line.
    Log(QStringLiteral("Add Download ") + Url, true);
    TPluginDownload *download = CreateDownload(Url);
    if (download) {
        QString referer = Referer;
        // The options' own referer overrides the argument. Without options, only the default
        // priority is applied.
        if (Options) {
            if (!Options->Referer.isEmpty())
                referer = Options->Referer;
            download->Priority = Options->Priority;
            if (!Options->FileName.isEmpty())
                download->SetFileName(Options->FileName);
            download->SetUser(Options->Login);
            download->SetPassword(Options->Password);
            if (!Options->Category.isEmpty())
                download->SetValue(QStringLiteral("category"), Options->Category);
            if (Options->AutoExecute)
                download->SetValue(QStringLiteral("execute"), QStringLiteral("true"));
            if (!Options->AutoStart)
                download->SetStatus(dcPause);
            const QString local = download->FileName.toString();
            // With remember-folder on, the folder of the file name set above becomes the default,
            // with a trailing "/": "/home/u/Downloads/a.zip" stores "/home/u/Downloads/".
            if (this->Options->GetBool(optRememberDir) && !local.isEmpty())
                this->Options->SetStr(optDownloadDir, QFileInfo(local).path() + QLatin1Char('/'));
            // Mirrors are comma-separated. Empty items are skipped, and each item is trimmed and
            // set as its own "mirror" value.
            const QStringList mirrors = Options->Mirrors.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &mirror : mirrors)
                download->SetValue(QStringLiteral("mirror"), mirror.trimmed());
        } else {
            download->Priority = quint8(this->Options->GetInt(optDownloadPriority));
        }
        if (!referer.isEmpty())
            download->SetValue(QStringLiteral("referer"), referer);
        // Each extra value is "key=value". A line without "=", or one starting with it, is
        // skipped, and only the first "=" splits: "cookie=a=b" sets cookie to "a=b".
        for (const QString &line : Values) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                download->SetValue(line.left(equals), line.mid(equals + 1));
        }
        download->Project = Project;
        // The download gets its host notifier through the download events object.
        Downloads->attach(download, new TSHostNotifier(this));
    }
    if (OnDownloadAdd && eventsAllowed())
        OnDownloadAdd(this, download);
    Log(Strings::LogDownAdd + Url);
    return download;
}

namespace {

// The local file for an address in folder; the name from the address is
// one safe component that stays inside folder.
QString localFileFor(const QString &folder, const QString &url)
{
    // The name comes from the address. A name that gives no safe child path falls back to
    // "index.htm" in the same folder.
    const QString name = TSUtils::UrlExtractFileName(url);
    QString path = TSUtils::safeChildPath(folder, name);
    if (path.isEmpty())
        path = TSUtils::safeChildPath(folder, QStringLiteral("index.htm"));
    return path;
}

} // namespace

TPluginDownload *TSucker::AddDownloadPrompt(const QString &Url, const QString &Referer, TDownloadOptions *Options,
                                            const QStringList &Values, const QString &FileName)
{
    Log(QStringLiteral("Add Prompt ") + Url, true);
    // An address no plug-in serves returns null before any prompt.
    const QString scheme = urlScheme(Url);
    if (scheme.isEmpty() || !Plugins->protocolForScheme(scheme))
        return nullptr;

    QString referer = Referer;
    if (this->Options->GetBool(optMonitorLeech) && referer.isEmpty()
        && TSUtils::UrlExtractFileName(Url) == QLatin1String("download.cgi")) {
        const qsizetype last = std::max(Url.lastIndexOf(QLatin1Char('/')), Url.lastIndexOf(QLatin1Char('\\')));
        referer = Url.left(last + 1);
    }

    // The caller's list stays whole, so every address of a batch sees it.
    QStringList values = Values;
    // "noprompt" is only a flag: it is taken out, every copy of it, and it skips the dialog.
    const bool noPrompt = values.removeAll(QStringLiteral("noprompt")) > 0;

    TPluginDownload *download = nullptr;
    // Without a prompt, the download takes the program's default priority, start and execute
    // settings. Of the caller's options only the login is used.
    if (!this->Options->GetBool(optMonitorPrompt) || noPrompt) {
        TDownloadOptions record;
        record.Priority = quint8(this->Options->GetInt(optDownloadPriority));
        record.AutoStart = this->Options->GetBool(optDownAutoStart);
        record.AutoExecute = this->Options->GetBool(optDownAutoExecute);
        // The caller's login goes with the address, prompt or not.
        if (Options) {
            record.Login = Options->Login;
            record.Password = Options->Password;
        }
        download = AddDownload(Url, referer, &record, values, nullptr);
        if (download && !FileName.isEmpty())
            download->SetFileName(FileName);
        return download;
    }

    TDownloadOptions single;
    // A prompt without options works on a local record for one address, so the same-settings box
    // stays off.
    if (!Options) {
        single.Count = 1;
        single.AutoStart = this->Options->GetBool(optDownAutoStart);
        single.AutoExecute = this->Options->GetBool(optDownAutoExecute);
        Options = &single;
    }
    int answer = AddDownloadDialogInterface::Ok;
    QString dialogReferer;
    if (Options->Remember) {
        // An answer without a file keeps to the download folder, never the
        // working folder.
        const QString folder = Options->FileName.isEmpty() ? this->Options->GetStr(optDownloadDir)
                                                           : QFileInfo(Options->FileName).path();
        Options->FileName = localFileFor(folder, Url);
    } else {
        std::unique_ptr<AddDownloadDialogInterface> dialog = Windows->createAddDownloadDialog();
        dialog->SetParams(*Options);
        dialog->setUrl(Url);
        dialog->SetFileName(!FileName.isEmpty() ? FileName : localFileFor(this->Options->GetStr(optDownloadDir), Url));
        if (!referer.isEmpty())
            dialog->setReferer(referer);
        dialog->SetPriority(int(this->Options->GetInt(optDownloadPriority)));
        dialog->setUseSameParamsEnabled(Options->Count > 1);
        answer = dialog->exec();
        // The dialog's settings go back into Options, and its start and execute choices become the
        // defaults whatever the answer.
        dialog->GetParams(*Options);
        dialogReferer = dialog->referer();
        this->Options->SetBool(optDownAutoStart, Options->AutoStart);
        this->Options->SetBool(optDownAutoExecute, Options->AutoExecute);
    }
    // Ok adds the download, and Cancel sets Cancel in the record the caller sees. Any other answer
    // adds nothing. In the remembered path the answer stays Ok.
    if (answer == AddDownloadDialogInterface::Ok)
        download = AddDownload(Url, dialogReferer, Options, values, nullptr);
    else if (answer == AddDownloadDialogInterface::Cancel)
        Options->Cancel = true;
    return download;
}

void TSucker::AddedDownload(TPluginDownload *Download)
{
    // For a download made outside AddDownload: it gets its host notifier and the views hear of it.
    // A null one only raises the event.
    if (Download)
        Downloads->attach(Download, new TSHostNotifier(this));
    if (OnDownloadAdd && eventsAllowed())
        OnDownloadAdd(this, Download);
}

void TSucker::EndBatch()
{
    // The depth never goes below zero, so an unmatched end has no effect.
    if (m_batchDepth > 0)
        --m_batchDepth;
}

void TSucker::StartDownloads()
{
    // Nothing starts during shutdown or closing, inside a batch, or with too little disk space.
    if (!eventsAllowed() || Closing || InBatch() || !enoughDiskSpace())
        return;
    // A project's step may close projects: the list is read afresh each time.
    for (int i = 0; i < Projects->Count(); ++i)
        Projects->Items(i)->Execute();
    // The plug-in queues are processed after every project has run its step.
    Plugins->ProcessQueues();
}

bool TSucker::enoughDiskSpace()
{
    // Asked on every scheduling pass. The folder's default asks the system
    // each time: the setting as stored tells a change, and the folder itself
    // is worked out only for a check.
    static const QString unset = QStringLiteral("\n");
    // The stored text is the cache key, with "\n" meaning the setting is unset. Free space is
    // asked again when the key differs, before the first check, or after 1000 ms. Two passes 300
    // ms apart with the same setting reuse the first answer.
    const QString stored = Options->GetNamedStr(TOptions::OptionName(optDownloadDir), unset);
    if (stored != m_spaceFolder || !m_spaceChecked.isValid() || m_spaceChecked.hasExpired(1000)) {
        m_spaceOk = TSUtils::CheckDiskSpace(Options->GetStr(optDownloadDir), {}, FreeSpaceQuery);
        m_spaceFolder = stored;
        m_spaceChecked.start();
    }
    // Too little space puts the error on the status line on every pass.
    if (!m_spaceOk)
        ToStatus(Strings::ErrorSpace);
    return m_spaceOk;
}

void TSucker::DataReceived(qint32 Count)
{
    // Negative counts are ignored. A count of zero still reaches the statistics and refreshes.
    if (!eventsAllowed() || Count < 0)
        return;
    // Called for every step of every download: the clock is read only when
    // the indicator is on, and in UTC (only the gap counts; no zone look-up).
    const auto quiet = [this] {
        return !LastActivity.isValid() || LastActivity.secsTo(QDateTime::currentDateTimeUtc()) > QuietSeconds;
    };
    // The key blinks only for bytes that arrive after a quiet spell longer than QuietSeconds, or
    // when no activity was recorded. It is pressed, the work is done, and after BlinkMs it is
    // pressed again to restore the lock. The sleep holds the calling thread for BlinkMs.
    const bool blink = Count > 0 && Options->GetBool(optSpeedIndicator) && ScrollLock && quiet();
    if (blink)
        ScrollLock->pressAndRelease();
    Statistics->AddDownloaded(Count);
    Refresh();
    if (blink && ScrollLock) {
        QThread::msleep(BlinkMs);
        ScrollLock->pressAndRelease();
    }
}

void TSucker::AutoSave()
{
    // Runs every AutoSaveCheckMs. Each project saves on every tick; the plug-in settings save only
    // when the interval setting is at least one minute.
    if (!Loaded)
        return;
    // By the clock, not only when one of the project's downloads ends: a
    // project whose downloads run long would otherwise keep nothing.
    for (int i = 0; i < Projects->Count(); ++i)
        Projects->Items(i)->AutoSave();
    const qint64 minutes = Options->GetInt(optAutoDownloads);
    if (minutes < 1)
        return;
    // A clock that never goes back: setting the system time neither stops
    // the saves nor makes them run every second.
    const qint64 now = monotonicMs();
    // The whole minutes since the last save must exceed the setting. With 5, 359,999 ms counts as
    // 5 minutes and waits, while 360,000 ms counts as 6 and saves. The first tick after loading
    // saves at once, since no time is stored yet.
    if (m_lastAutoSaveMs && (now - *m_lastAutoSaveMs) / 60000 <= minutes)
        return;
    Log(QStringLiteral("MAIN AutoSave"), true);
    Plugins->SaveOptions();
    m_lastAutoSaveMs = now;
    LastAutoSave = QDateTime::currentDateTime();
}

qint64 TSucker::monotonicMs() const
{
    // MonotonicClock, when set, replaces the elapsed timer.
    return MonotonicClock ? MonotonicClock() : m_monotonic.elapsed();
}

// --- Interception of browser addresses ---------------------------------------

bool TSucker::IsSupportedUrl(const QString &Url) const
{
    // False while no plug-in object exists.
    const QString scheme = urlScheme(Url);
    return !scheme.isEmpty() && Plugins && Plugins->protocolForScheme(scheme);
}

bool TSucker::IsMonitoredExtension(const QString &Ext) const
{
    // Each mask in the list is tried against the extension. Intercept passes the extension
    // upper-cased with its dot, as ".ZIP".
    if (Ext.isEmpty())
        return false;
    for (const QString &mask : Options->ExtList) {
        if (TSUtils::MatchMask(Ext, mask))
            return true;
    }
    return false;
}

void TSucker::AddUrls(const QString &Text)
{
    // The text is passed on whole, with its leading "$".
    Windows->showAddUrls(Text);
    Windows->selectViewForUrl(Text);
}

namespace {

// Text up to and including its last "/" or "\".
QString upToLastSeparator(const QString &text)
{
    const qsizetype last = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return text.left(last + 1);
}

// The extension of the file-name part of an address, with its dot; empty
// when it has none.
QString urlFileExtension(const QString &url)
{
    const QString name = TSUtils::UrlExtractFileName(url);
    // The last dot splits the name: "a.tar.gz" gives ".gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

int TSucker::Intercept(const QString &Text)
{
    Log(QStringLiteral("Intercepted ") + Text, true);
    // Returns Blocked, NotTaken or Taken. InterceptClock replaces the clock when set. An empty
    // text, or the last taken address again within RepeatGuardMs, is blocked at once.
    const QDateTime now = InterceptClock ? InterceptClock() : QDateTime::currentDateTime();
    if (Text.isEmpty()
        || (Text == LastUrl && LastUrlTime.isValid() && LastUrlTime.msecsTo(now) < RepeatGuardMs))
        return Blocked;

    int result = NotTaken;
    QString url = Text;
    QString referer;
    // The first character decides. "!" opens the filter dialog for the rest, and "$" the
    // add-addresses dialog. "#" carries "referer,url" (or an address alone) and is taken without
    // the checks below. Anything else is an address to judge.
    switch (Text.at(0).unicode()) {
    case '!':
        Windows->showAddFilter(Text.mid(1));
        return NotTaken;
    case '$':
        AddUrls(Text);
        return NotTaken;
    case '#': {
        const QStringList items = CommaText::split(Text.mid(1));
        if (items.size() < 2) {
            url = items.value(0);
        } else {
            referer = items.at(0);
            url = items.at(1);
        }
        result = Taken;
        break;
    }
    default: {
        result = Taken;
        // With the Ctrl setting, an address is taken only while Ctrl is held. The last taken
        // address is not taken again by this branch.
        if (Options->GetBool(optMonitorCtrl) && !ShortCuts->KeyHeld(VirtualKeys::KeyControl))
            result = NotTaken;
        if (Text == LastUrl)
            result = NotTaken;
        if (result == Taken) {
            // Taken only when a plug-in serves the scheme, monitoring is on, the file extension is
            // monitored and the address has no "?".
            const QString lower = Text.toLower();
            const bool monitored = IsSupportedUrl(lower) && !Options->GetBool(optMonitorDisabled)
                                   && IsMonitoredExtension(urlFileExtension(Text).toUpper())
                                   && !lower.contains(QLatin1Char('?'));
            result = monitored ? Taken : NotTaken;
        }
        if (result == Taken) {
            // A wildcard match in the ignore list leaves the address to the browser.
            for (const QString &pattern : Options->IgnoreList) {
                if (TSUtils::MatchWildcard(pattern, Text)) {
                    result = NotTaken;
                    break;
                }
            }
        }
        break;
    }
    }

    // A known address: the user decides.
    bool asked = false;
    bool declined = false;
    bool updateMode = false;
    if (result == Taken) {
        // The history is searched first. Only when it has no entry is the plug-in queue searched,
        // and the dialog is told whether a queued download matched.
        TSHistoryItem *item = History->FindByUrl(url);
        TPluginDownload *queued = item ? nullptr : Plugins->FindDownload(url);
        if (item || queued) {
            asked = true;
            switch (Windows->askAddAgain(url, queued != nullptr)) {
            case AddUpdate:
                updateMode = true;
                break;
            case AddAgain:
                break;
            case AddCancel:
                declined = true;
                break;
            // Raising the priority adds nothing: the queued download moves up one step, to at most
            // 5.
            case AddPriority:
                if (queued)
                    queued->Priority = quint8(std::min(queued->Priority + 1, 5));
                declined = true;
                break;
            // Any other answer leaves the address to the browser.
            default:
                result = NotTaken;
                break;
            }
        }
    }

    // Leech sites hand files out through one script; the user's own answer
    // to the add-again question stands.
    if (result == NotTaken && !asked && Options->GetBool(optMonitorLeech) && !Options->GetBool(optMonitorDisabled)
        && TSUtils::UrlExtractFileName(url) == QLatin1String("download.cgi")) {
        result = Taken;
        referer = upToLastSeparator(url);
    }
    if (referer.isEmpty())
        referer = upToLastSeparator(url);

    // The record starts from the program's defaults, and the dialog can change it.
    TDownloadOptions record;
    record.Referer = referer;
    record.Priority = quint8(Options->GetInt(optDownloadPriority));
    record.AutoStart = Options->GetBool(optDownAutoStart);
    record.AutoExecute = Options->GetBool(optDownAutoExecute);

    if (result == Taken && !declined) {
        bool add = true;
        if (Options->GetBool(optMonitorPrompt)) {
            std::unique_ptr<AddDownloadDialogInterface> dialog = Windows->createAddDownloadDialog();
            dialog->SetParams(record);
            dialog->setUrl(url);
            dialog->SetFileName(localFileFor(Options->GetStr(optDownloadDir), url));
            dialog->setReferer(referer);
            dialog->SetPriority(record.Priority);
            const int answer = dialog->exec();
            if (answer == AddDownloadDialogInterface::Ok) {
                dialog->GetParams(record);
                Options->SetBool(optDownAutoStart, record.AutoStart);
                Options->SetBool(optDownAutoExecute, record.AutoExecute);
            } else {
                add = false;
                // Ignore adds nothing but keeps the address from the browser. Other refusals give
                // it back.
                if (answer != AddDownloadDialogInterface::Ignore)
                    result = NotTaken;
            }
        }
        TPluginDownload *download = add ? AddDownload(url, referer, &record, {}, nullptr) : nullptr;
        if (download) {
            // LastUrl is set only after a download was made, and it feeds the repeat guard.
            LastUrl = Text;
            LastUrlTime = now;
            // In update mode, the history date becomes the download's minimum date, and the file
            // name is worked out afresh from the address.
            if (updateMode) {
                if (TSHistoryItem *item = History->FindByUrl(url)) {
                    download->MinDate = DateCodec::toDays(item->Date);
                    download->SetFileName(QString());
                    download->SetFileName(download->GetLocalName(download->Url));
                }
            }
            if (Options->GetBool(optHintNewDownload)) {
                const QString name = QFileInfo(download->FileName.toString()).fileName();
                Notify(Strings::HintAdded, Strings::fillPlaceholder(Strings::HintCaptured, u"%url%", name));
            }
            PlaySound(QStringLiteral("DownAdded"));
            // The restore is queued to run after the current event. It goes through the global
            // pointer, which it tests first.
            if (Options->GetBool(optAutoRestore))
                QTimer::singleShot(0, [] {
                    if (Sucker)
                        Sucker->Windows->restoreApplication();
                });
            StartDownloads();
        }
    }

    // Filtering judges only addresses not taken. A match counts an ad and blocks the address,
    // unless the banners short cut is active and its modifiers are held.
    if (result == NotTaken && Options->GetBool(optFiltering)) {
        const bool bypass = ShortCuts->BannersActive() && ShortCuts->ModifiersDown(ShortCuts->BannersKey());
        if (!bypass) {
            for (const QString &pattern : Options->Filters) {
                if (TSUtils::MatchWildcard(pattern, Text)) {
                    Statistics->AddAd();
                    result = Blocked;
                    break;
                }
            }
        }
    }
    return result;
}
