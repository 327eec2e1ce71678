/*
 * Closes unwanted browser windows in two ways. A TSPopupThread walks the desktop's windows every
 * half second, classifies each by browser family, descends into container windows, and asks a
 * browser window to close when its title matches a wildcard pattern or its frame looks like an ad;
 * reports and the new-window check are handed to the user-interface thread through RunOnUiThread.
 * TSPopup owns that thread, starts and stops it as families are switched on and off, and keeps and
 * saves the title and address patterns. For the Explorer family it also listens for DDE service
 * registrations, asks the browser for a new window's address and title, and closes a matching one
 * with a script request.
 */
#include "core/services/popup.h"

#include "base/commatext.h"
#include "core/options.h"
#include "core/services/shortcuts.h"
#include "core/strings.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "platform/browserdde.h"
#include "platform/desktopwindows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QUrl>
#include <QWaitCondition>

#include <algorithm>

namespace {

const QString HeuristicRule = QStringLiteral("Heuristic");
const QString OwnDdeService = QStringLiteral("SIVANOSPY");
const QString ExplorerService = QStringLiteral("IEXPLORE");
// The answer given while a new window has no address and title yet; CheckNewWindow keeps asking
// until it gets another.
const QString EmptyAnswer = QStringLiteral("\"\"");

constexpr int PassInterval = 500;       // ms between two passes of the watcher
constexpr int WindowInfoTimeout = 2000; // ms the browser has to describe a new window
constexpr int OperaQuietSeconds = 11;   // an Explorer window this soon after Opera's is Opera's
// Children of a container are depth 1; windows at this depth are still checked but not searched
// further.
constexpr int MaxContainerDepth = 16;

// The window classes of the browsers, by family. The watcher and the
// add-rule dialog share them and differ only in when they apply them.
using ClassNames = std::initializer_list<const char *>;
constexpr ClassNames OperaBrowsers = {"BrowserWindowMDI", "OUIWINDOW"};
constexpr const char *OperaWindow = "OpWindow";  // a browser with a parent, a container without
constexpr const char *OperaMain = "Opera Main Window";
constexpr ClassNames ExplorerBrowsers = {"IEFrame", "MSN6 Window", "AfxFrameOrView42s", "CabinetWClass",
                                         "ubc_00001", "ubcpopup_00001", "AOL Child", "TfrmPage"};
constexpr const char *NeoPlanetClass = "#32770";  // with "NeoPlanet" in the title
constexpr ClassNames AolContainers = {"_AOL_Static", "AOL Frame25"};
constexpr const char *AvantContainer = "TfrmAvantBrowser";
constexpr const char *NetscapePrefix = "Afx:";    // with "Netscape" in the title
constexpr const char *MozillaClass = "MozillaWindowClass";

// Each name is compared through IsClass, so the family aliases apply here too.
bool isOneOf(const QString &name, ClassNames names)
{
    for (const char *n : names) {
        if (TSPopupThread::IsClass(name, QString::fromLatin1(n)))
            return true;
    }
    return false;
}

bool isNeoPlanet(const WindowInfo &info)
{
    return info.className == QLatin1String(NeoPlanetClass) && info.title.contains(QLatin1String("NeoPlanet"));
}

bool isNetscape(const WindowInfo &info)
{
    return (info.className.startsWith(QLatin1String(NetscapePrefix)) && info.title.contains(QLatin1String("Netscape")))
           || TSPopupThread::IsClass(info.className, QString::fromLatin1(MozillaClass));
}

// Each child's Value attribute is taken, whatever the child is named; a missing list gives an
// empty one.
QStringList readItems(const XmlElement *list)
{
    QStringList items;
    if (!list)
        return items;
    for (const XmlElement *item : list->children())
        items.append(item->attribute(QStringLiteral("Value")));
    return items;
}

void writeItems(XmlElement *parent, const QString &name, const QStringList &items)
{
    XmlElement *list = parent->addChild(name);
    for (const QString &value : items)
        list->addChild(QStringLiteral("Item"))->setAttribute(QStringLiteral("Value"), value);
}

// Only the text is lower-cased; patterns are used as stored, and the first match ends the search.
bool matchAny(const QStringList &patterns, const QString &text)
{
    const QString lower = text.toLower();
    for (const QString &pattern : patterns) {
        if (TSUtils::MatchWildcard(pattern, lower))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TSPopupThread

// Hand-over of calls to the user-interface thread. Shared with the queued
// calls, so that a call still queued when the thread object goes is harmless.
struct TSPopupThread::Sync
{
    QMutex mutex;
    QWaitCondition wake;
    // Set once by Stop and never cleared; it releases every waiter and makes queued calls that
    // have not started return without running.
    bool stopping = false;
    // posted numbers each queued call and done is the ticket of the last one that finished; calls
    // come one at a time from the watcher thread, so done only grows.
    quint64 posted = 0;
    quint64 done = 0;
};

TSPopupThread::TSPopupThread(DesktopWindows *windows)
    : m_windows(windows)
    , m_sync(std::make_shared<Sync>())
{
}

TSPopupThread::~TSPopupThread()
{
    Stop();
}

bool TSPopupThread::IsClass(const QString &wmClass, const QString &windowsClass)
{
    // The browsers run here carry none of the Windows class names the rules
    // are kept in: each of those names also stands for the WM_CLASS class
    // parts of the browsers of its family here (their case changes between
    // releases). Firefox stands in for Netscape's family, the others for
    // the Explorer family.
    static const QHash<QString, QStringList> browsersHere = {
        {QStringLiteral("MozillaWindowClass"),
         {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("navigator")}},
        {QStringLiteral("IEFrame"),
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("google-chrome"),
          QStringLiteral("epiphany"), QStringLiteral("org.gnome.epiphany"), QStringLiteral("falkon"),
          QStringLiteral("konqueror")}},
    };
    // Example: IsClass("Chromium", "IEFrame") fails the exact test, then finds "chromium" among
    // the aliases of IEFrame and returns true; a Windows name with no aliases matches only itself.
    if (wmClass == windowsClass)
        return true;
    const auto here = browsersHere.constFind(windowsClass);
    return here != browsersHere.cend() && here->contains(wmClass.toLower());
}

TSPopupThread::Kind TSPopupThread::Classify(const WindowInfo &info, bool explorer, bool netscape, bool opera)
{
    const QString &name = info.className;
    // Order matters: the Opera browser classes count whatever the flags say, and an Opera document
    // window with a parent counts even with Opera off, while a top-level one is a container only
    // when Opera is watched.
    if (isOneOf(name, OperaBrowsers))
        return Kind::Browser;
    if (name == QLatin1String(OperaWindow))
        return info.hasParent ? Kind::Browser : opera ? Kind::Container : Kind::Ignored;
    if (opera && name == QLatin1String(OperaMain))
        return Kind::Container;
    if (explorer) {
        if (isOneOf(name, ExplorerBrowsers) || isNeoPlanet(info))
            return Kind::Browser;
        if (isOneOf(name, AolContainers) || name == QLatin1String(AvantContainer))
            return Kind::Container;
    }
    if (netscape && isNetscape(info))
        return Kind::Browser;
    return Kind::Ignored;
}

// The watcher closes Opera's document windows whatever the flags say and
// looks into AOL's frames only for Explorer, since AOL's pages are Explorer
// pages. The dialog offers Opera's windows only when Opera is watched, so
// that it lists no window the rules will not look at, and always looks into
// AOL's frames, where the pages of every family can sit.
TSPopupThread::Kind TSPopupThread::ClassifyForList(const WindowInfo &info, bool explorer, bool netscape, bool opera)
{
    const QString &name = info.className;
    if (isOneOf(name, AolContainers))
        return Kind::Container;
    if (opera) {
        if (isOneOf(name, OperaBrowsers))
            return Kind::Browser;
        if (name == QLatin1String(OperaWindow))
            return info.hasParent ? Kind::Browser : Kind::Container;
        if (name == QLatin1String(OperaMain))
            return Kind::Container;
    }
    if (explorer) {
        if (isOneOf(name, ExplorerBrowsers) || isNeoPlanet(info))
            return Kind::Browser;
        if (name == QLatin1String(AvantContainer))
            return Kind::Container;
    }
    if (netscape && isNetscape(info))
        return Kind::Browser;
    return Kind::Ignored;
}

// Walks the windows as the watcher does, breadth first through containers, collecting titles for
// the add-rule dialog in window-list order; duplicates are kept.
QStringList TSPopupThread::CandidateTitles(DesktopWindows *windows, bool explorer, bool netscape, bool opera)
{
    QStringList titles;
    if (!windows)
        return titles;
    const auto offer = [&titles](const QString &title) {
        // A frame's own title ends in " Window"; only a title whose first
        // " Window" is that ending counts as one.
        const QLatin1String frame(" Window");
        // Example: "News Window" is dropped, while "A Window of News Window" is kept because its
        // first " Window" is not the ending.
        if (title.isEmpty() || title == QLatin1String("MTDBOpSink") || title == QLatin1String("world wide web")
            || (title.endsWith(frame) && title.indexOf(frame) == title.size() - frame.size()))
            return;
        titles.append(title);
    };
    for (WindowId window : windows->topLevelWindows()) {
        const std::optional<WindowInfo> info = windows->windowInfo(window);
        if (!info)
            continue;
        switch (ClassifyForList(*info, explorer, netscape, opera)) {
        case Kind::Browser:
            offer(info->title);
            break;
        case Kind::Container: {
            // The windows inside, at any depth up to the watcher's, each
            // classified as a window with a parent.
            QList<QPair<WindowId, int>> pending;
            for (WindowId child : windows->childWindows(window))
                pending.append({child, 1});
            while (!pending.isEmpty()) {
                const auto [inner, depth] = pending.takeFirst();
                std::optional<WindowInfo> innerInfo = windows->windowInfo(inner);
                if (!innerInfo)
                    continue;
                innerInfo->hasParent = true;
                if (ClassifyForList(*innerInfo, explorer, netscape, opera) == Kind::Browser)
                    offer(innerInfo->title);
                if (depth < MaxContainerDepth) {
                    for (WindowId child : windows->childWindows(inner))
                        pending.append({child, depth + 1});
                }
            }
            break;
        }
        case Kind::Ignored:
            break;
        }
    }
    return titles;
}

bool TSPopupThread::LooksLikeAd(const QRect &frame, const QRect &desktop)
{
    // A frame that starts beyond the desktop's right or bottom edge counts as an ad; otherwise
    // only the two size bands do, so a 468 by 60 frame matches the first (width 350 to 550, height
    // 50 to 200).
    if (frame.left() > desktop.left() + desktop.width() || frame.top() > desktop.top() + desktop.height())
        return true;
    const int w = frame.width();
    const int h = frame.height();
    return (h >= 50 && h <= 200 && w >= 350 && w <= 550) || (h >= 200 && h <= 250 && w >= 200 && w <= 250);
}

QStringList TSPopupThread::Titles() const
{
    // A copy is returned under the mutex, since SetTitles runs on the user-interface thread while
    // a pass reads the list.
    QMutexLocker lock(&m_titlesMutex);
    return m_titles;
}

void TSPopupThread::SetTitles(const QStringList &titles)
{
    QMutexLocker lock(&m_titlesMutex);
    m_titles = titles;
}

void TSPopupThread::run()
{
    // Each loop runs one pass, then waits up to PassInterval, which Stop cuts short; the inner
    // loop outlasts wakeups before the deadline. The new-window check then runs on the
    // user-interface thread while this thread waits for it.
    while (!isInterruptionRequested()) {
        CheckWindows();
        {
            QMutexLocker lock(&m_sync->mutex);
            QDeadlineTimer deadline(PassInterval);
            while (!m_sync->stopping && !deadline.hasExpired())
                m_sync->wake.wait(&m_sync->mutex, deadline);
        }
        if (isInterruptionRequested())
            break;
        if (OnNewWindow)
            RunOnUiThread(OnNewWindow);
    }
}

void TSPopupThread::Stop()
{
    // Interruption is requested before stopping is set, so a pass ends at its next check and a
    // waiting RunOnUiThread returns false; wait() then joins the thread.
    requestInterruption();
    {
        QMutexLocker lock(&m_sync->mutex);
        m_sync->stopping = true;
        m_sync->wake.wakeAll();
    }
    wait();
}

void TSPopupThread::CheckWindows()
{
    if (!m_windows)
        return;
    // The pass works on a finished copy of the patterns: a refill from the
    // user-interface thread swaps in a new list and never touches this one.
    const QStringList titles = Titles();
    const QRect desktop = m_windows->virtualDesktop();
    QSet<WindowId> seen;
    for (WindowId window : m_windows->topLevelWindows()) {
        // On interruption the pass returns before m_asked is pruned.
        if (isInterruptionRequested())
            return;
        const std::optional<WindowInfo> info = m_windows->windowInfo(window);
        if (!info)
            continue;
        seen.insert(window);
        switch (Classify(*info, Explorer, Netscape, Opera)) {
        case Kind::Browser:
            CheckBrowserWindow(window, *info, desktop, titles);
            break;
        case Kind::Container:
            CheckContainer(window, desktop, titles, seen);
            break;
        case Kind::Ignored:
            break;
        }
    }
    // Only the ids seen in this pass are kept, so a window that is gone is forgotten and a window
    // showing up under its id may be asked to close again.
    m_asked &= seen;
}

// Every window inside a container is classified as a top-level one would be;
// the container itself is left alone.
void TSPopupThread::CheckContainer(WindowId container, const QRect &desktop, const QStringList &titles,
                                   QSet<WindowId> &seen)
{
    QList<QPair<WindowId, int>> pending;
    for (WindowId child : m_windows->childWindows(container))
        pending.append({child, 1});
    while (!pending.isEmpty() && !isInterruptionRequested()) {
        const auto [window, depth] = pending.takeFirst();
        std::optional<WindowInfo> info = m_windows->windowInfo(window);
        if (!info)
            continue;
        seen.insert(window);
        // Marked as having a parent, so an Opera document window inside counts as a browser.
        info->hasParent = true;
        if (Classify(*info, Explorer, Netscape, Opera) == Kind::Browser)
            CheckBrowserWindow(window, *info, desktop, titles);
        if (depth < MaxContainerDepth) {
            for (WindowId child : m_windows->childWindows(window))
                pending.append({child, depth + 1});
        }
    }
}

void TSPopupThread::CheckBrowserWindow(WindowId window, const WindowInfo &info, const QRect &desktop,
                                       const QStringList &titles)
{
    // The size test runs first and only for windows shown and not minimised; otherwise the first
    // pattern matching the lower-cased title wins. Title and Rule are set before Close, which
    // copies them for the report.
    if (Heuristic && info.visible && !info.minimised && LooksLikeAd(info.frame, desktop)) {
        Title = info.title;
        Rule = HeuristicRule;
        Close(window);
        return;
    }
    const QString lower = info.title.toLower();
    for (const QString &pattern : titles) {
        if (TSUtils::MatchWildcard(pattern, lower)) {
            Title = info.title;
            Rule = pattern;
            Close(window);
            return;
        }
    }
}

void TSPopupThread::Close(WindowId window)
{
    // A window asked in an earlier pass is neither asked again nor reported twice while it stays
    // open.
    if (m_asked.contains(window))
        return;
    // A bypass leaves the window unmarked, so a later pass tries it again once Bypass returns
    // false.
    if (Bypass && Bypass())
        return;
    // A window that cannot be asked to close stays, unreported.
    if (!m_windows->closeWindow(window))
        return;
    m_asked.insert(window);
    const QString title = Title;
    const QString rule = Rule;
    RunOnUiThread([this, title, rule] {
        if (OnKilled)
            OnKilled(title, rule);
    });
}

bool TSPopupThread::RunOnUiThread(const std::function<void()> &call)
{
    // thread() is the thread this object belongs to; from there the call runs at once, with no
    // queueing or waiting.
    if (QThread::currentThread() == thread()) {
        call();
        return true;
    }
    const std::shared_ptr<Sync> sync = m_sync;
    QMutexLocker lock(&sync->mutex);
    if (sync->stopping)
        return false;
    // Each call takes the next ticket and waits until done reaches it; the mutex is released
    // during the wait so the queued lambda can lock it, and that lambda re-checks stopping, so a
    // call reached after Stop is dropped.
    const quint64 ticket = ++sync->posted;
    QMetaObject::invokeMethod(
        this,
        [sync, call, ticket] {
            {
                QMutexLocker lock(&sync->mutex);
                if (sync->stopping)
                    return;
            }
            call();
            QMutexLocker lock(&sync->mutex);
            sync->done = ticket;
            sync->wake.wakeAll();
        },
        Qt::QueuedConnection);
    // Stop() sets stopping and wakes this wait, so stopping the thread from
    // the user-interface thread never waits on a call that cannot run.
    while (sync->done < ticket && !sync->stopping)
        sync->wake.wait(&sync->mutex);
    // False when Stop came before the call had finished.
    return sync->done >= ticket;
}

// ---------------------------------------------------------------------------
// TSPopup

const QStringList TSPopup::ForegroundClasses = {
    QStringLiteral("BrowserWindowMDI"), QStringLiteral("OUIWINDOW"),     QStringLiteral("IEFrame"),
    QStringLiteral("MSN6 Window"),      QStringLiteral("AfxFrameOrView42s"), QStringLiteral("CabinetWClass"),
    QStringLiteral("ubc_00001"),        QStringLiteral("ubcpopup_00001"), QStringLiteral("AOL Child"),
    QStringLiteral("MozillaWindowClass"), QStringLiteral("TfrmPage"),
};

TSPopup::TSPopup(const TSPopupServices &services, TSPopupHooks hooks)
    : m_services(services)
    , m_hooks(std::move(hooks))
{
}

TSPopup::~TSPopup()
{
    // DDE goes first, so no registration callback arrives while the thread is being stopped.
    if (m_ddeActive && m_services.Dde)
        m_services.Dde->stop();
    m_ddeActive = false;
    // The thread calls back into this object: it ends before anything here goes.
    if (m_thread)
        m_thread->Stop();
    m_thread.reset();
}

void TSPopup::SetExplorer(bool value)
{
    // DDE is started or stopped only when the Explorer flag changes; its registrations reach
    // ServerRegistered with the current UTC time.
    if (value != m_explorer && m_services.Dde) {
        if (value) {
            m_ddeActive = m_services.Dde->start(OwnDdeService, [this](const QString &service, const QString &instance) {
                ServerRegistered(service, instance, QDateTime::currentDateTimeUtc());
            });
        } else if (m_ddeActive) {
            m_services.Dde->stop();
            m_ddeActive = false;
        }
    }
    m_explorer = value;
    UpdateThread();
}

void TSPopup::SetNetscape(bool value)
{
    m_netscape = value;
    UpdateThread();
}

void TSPopup::SetOpera(bool value)
{
    m_opera = value;
    UpdateThread();
}

void TSPopup::SetHeuristic(bool value)
{
    m_heuristic = value;
    // Passed straight to a running thread, which reads it for the next window it checks.
    if (m_thread)
        m_thread->Heuristic = value;
}

void TSPopup::SetTitles(const QStringList &titles)
{
    // Kept here too, so a thread that UpdateThread creates later starts with the same patterns.
    m_titles = titles;
    if (m_thread)
        m_thread->SetTitles(titles);
}

void TSPopup::UpdateThread()
{
    // With every family off the thread is stopped and destroyed, which also forgets the windows it
    // had asked to close.
    if (!m_explorer && !m_netscape && !m_opera) {
        if (m_thread) {
            m_thread->Stop();
            m_thread.reset();
        }
        return;
    }
    // Created once with its callbacks; later calls only update the flags and start it when it is
    // not running.
    if (!m_thread) {
        m_thread = std::make_unique<TSPopupThread>(m_services.Windows);
        m_thread->SetTitles(m_titles);
        m_thread->Heuristic = m_heuristic;
        m_thread->OnNewWindow = [this] { CheckNewWindow(); };
        m_thread->OnKilled = [this](const QString &title, const QString &rule) { ReportKilled(title, rule); };
        m_thread->Bypass = [this] { return Bypass(); };
    }
    m_thread->Explorer = m_explorer;
    m_thread->Netscape = m_netscape;
    m_thread->Opera = m_opera;
    if (!m_thread->isRunning())
        m_thread->start();
}

bool TSPopup::Bypass() const
{
    const TShortCuts *shortCuts = m_services.ShortCuts;
    // Bypassed while the popup shortcut's modifiers are held or, with the scroll-lock option on,
    // while Scroll Lock is on.
    if (shortCuts && shortCuts->PopupsActive() && shortCuts->ModifiersDown(shortCuts->PopupsKey()))
        return true;
    return m_scrollLock && m_services.Keyboard && m_services.Keyboard->scrollLockOn();
}

void TSPopup::ReportKilled(const QString &title, const QString &rule)
{
    // The watcher's report goes to the plain log with the rule that matched; KillBrowserWindow
    // logs to the detailed log instead.
    if (m_hooks.Log)
        m_hooks.Log(Strings::LogPopupKilled + title + QStringLiteral(" (") + rule + QLatin1Char(')'), false);
    Killed(title);
}

void TSPopup::Killed(const QString &title)
{
    if (m_hooks.PopupKilled)
        m_hooks.PopupKilled();
    // The hook always runs; the notice only when a notifier exists and the hint option is on.
    if (m_hooks.Notify && m_services.Options && m_services.Options->GetBool(optHintPopupKilled))
        m_hooks.Notify(Strings::HintPopupTitle, Strings::fillPlaceholder(Strings::HintPopup, u"%name%", title));
}

bool TSPopup::LoadFromXml(const XmlElement *element)
{
    // Without an element only the flags are reset, Explorer on and the rest off, while patterns
    // and scroll lock stay as they were; with one, a missing Heuristic child means on.
    if (!element) {
        SetHeuristic(false);
        SetNetscape(false);
        SetOpera(false);
        SetExplorer(true);
        return true;
    }
    SetHeuristic(element->childBool(QStringLiteral("Heuristic"), true));
    SetScrollLock(element->childBool(QStringLiteral("ScrollLock"), false));
    SetUrls(readItems(element->child(QStringLiteral("Urls"))));
    SetTitles(readItems(element->child(QStringLiteral("Titles"))));
    SetExplorer(element->childBool(QStringLiteral("Explorer"), true));
    SetNetscape(element->childBool(QStringLiteral("Netscape"), false));
    SetOpera(element->childBool(QStringLiteral("Opera"), false));
    return true;
}

void TSPopup::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("Popups"));
    // Children are cleared first, so saving into an element that holds older settings replaces
    // them.
    element->clearChildren();
    element->addChild(QStringLiteral("Explorer"), XmlElement::boolText(m_explorer));
    element->addChild(QStringLiteral("Netscape"), XmlElement::boolText(m_netscape));
    element->addChild(QStringLiteral("Opera"), XmlElement::boolText(m_opera));
    element->addChild(QStringLiteral("Heuristic"), XmlElement::boolText(m_heuristic));
    element->addChild(QStringLiteral("ScrollLock"), XmlElement::boolText(m_scrollLock));
    writeItems(element, QStringLiteral("Urls"), m_urls);
    writeItems(element, QStringLiteral("Titles"), m_titles);
}

void TSPopup::AddForegroundTitle()
{
    if (!m_services.Windows)
        return;
    const std::optional<WindowInfo> info = m_services.Windows->windowInfo(m_services.Windows->foregroundWindow());
    // Only a foreground window of a known browser class, aliases included, adds its title, and it
    // is appended even when already present.
    if (!info || std::none_of(ForegroundClasses.cbegin(), ForegroundClasses.cend(), [&info](const QString &name) {
            return TSPopupThread::IsClass(info->className, name);
        }))
        return;
    SetTitles(m_titles + QStringList{info->title});
}

bool TSPopup::MatchTitle(const QString &title) const
{
    return matchAny(m_titles, title);
}

bool TSPopup::MatchUrl(const QString &address) const
{
    return matchAny(m_urls, address);
}

void TSPopup::ServerRegistered(const QString &service, const QString &instance, const QDateTime &now)
{
    const QString upper = instance.toUpper();
    // Example: instance "IEXPLORE(1234)" has 14 characters and mid(9, 4) keeps "1234", the id
    // later used to close that window.
    if (upper.startsWith(QLatin1String("IEXPLORE(")))
        m_pendingId = instance.mid(9, instance.size() - 10);
    else if (upper.startsWith(QLatin1String("OPERA(")))
        m_lastOpera = now;
    // Opera registers an Explorer service too, just after its own.
    if (service.toUpper() == ExplorerService
        && (!m_lastOpera.isValid() || m_lastOpera.secsTo(now) >= OperaQuietSeconds)) {
        // Flagged only for the Explorer service and only when no Opera registration came within
        // OperaQuietSeconds: one 5 seconds after Opera's is ignored, one 11 seconds after counts.
        m_newWindow = true;
        m_newestId = m_pendingId;
    }
}

void TSPopup::CheckNewWindow()
{
    // m_checking refuses a nested call made while this one is still polling.
    if (!m_newWindow || m_checking || !m_services.Dde)
        return;
    m_checking = true;
    if (std::unique_ptr<DdeConversation> conversation =
            m_services.Dde->connect(ExplorerService, QStringLiteral("WWW_GetWindowInfo"))) {
        QElapsedTimer elapsed;
        elapsed.start();
        for (;;) {
            // Asks about the newest window about every 20 ms until it describes itself, the
            // request fails or WindowInfoTimeout (2000 ms) passes, processing events between
            // tries.
            const std::optional<QString> answer = conversation->request(QStringLiteral("0xFFFFFFFF,sURL,sTitle"));
            if (!answer)
                break;
            if (*answer != EmptyAnswer) {
                KillBrowserWindow(*answer, m_newestId);
                break;
            }
            if (elapsed.elapsed() >= WindowInfoTimeout)
                break;
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    }
    // Cleared however the check ended, so a window that never answered is not asked about again.
    m_newWindow = false;
    m_checking = false;
}

void TSPopup::KillBrowserWindow(const QString &info, const QString &windowId)
{
    // The answer is comma text of address and title; anything but exactly two parts is ignored.
    const QStringList parts = CommaText::split(info);
    if (parts.size() != 2)
        return;
    const QString &address = parts.at(0);
    const QString &title = parts.at(1);
    // Either a matching address pattern or a matching title pattern is enough.
    if (!MatchUrl(address) && !MatchTitle(title))
        return;
    if (Bypass())
        return;
    // The login part of the address is left out of the log.
    if (m_hooks.Log)
        m_hooks.Log(Strings::LogPopupKilled + TSUtils::urlWithoutLogin(address) + QStringLiteral(" => ") + title, true);
    if (m_services.Dde) {
        if (std::unique_ptr<DdeConversation> conversation =
                m_services.Dde->connect(ExplorerService, QStringLiteral("WWW_OpenURL")))
            conversation->request(QStringLiteral("\"javascript:window.close();\",,") + windowId
                                  + QStringLiteral(",0x0,,,,"));
    }
    Killed(title);
}
