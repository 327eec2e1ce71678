#pragma once

#include <QDateTime>
#include <QMutex>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class BrowserDde;
class DesktopWindows;
class KeyboardState;
class TOptions;
class TShortCuts;
class XmlElement;
struct WindowInfo;
using WindowId = quint32;

// What a closed pop-up asks of the rest of the program. Each hook runs on
// the user-interface thread; an empty hook is skipped.
struct TSPopupHooks
{
    std::function<void(const QString &text, bool detail)> Log;
    std::function<void()> PopupKilled;                                 // statistics, sound, tray
    std::function<void(const QString &title, const QString &text)> Notify; // a hint
};

// The facilities the pop-up killer works through; any of them may be null.
// They must outlive the TSPopup: its watcher thread calls them until the
// TSPopup has stopped it.
struct TSPopupServices
{
    DesktopWindows *Windows = nullptr;
    KeyboardState *Keyboard = nullptr;
    BrowserDde *Dde = nullptr;
    TShortCuts *ShortCuts = nullptr;
    TOptions *Options = nullptr;
};

// Looks at every top-level window twice a second and closes the browser
// windows that look like pop-ups. It reads only its own copies of the
// rules; what it reports runs on the user-interface thread while it waits.
class TSPopupThread : public QThread
{
    Q_OBJECT

public:
    enum class Kind { Ignored, Browser, Container };

    // Which windows are examined, by the class part of their X11 WM_CLASS.
    // The names are the window classes the browsers register on Windows; a
    // window is taken for one of those browsers when IsClass says so.
    static Kind Classify(const WindowInfo &info, bool explorer, bool netscape, bool opera);
    // The same for the add-rule dialog, which lists the browser windows a
    // user may want a rule for; it differs from the watcher's in two places
    // (see popup.cpp).
    static Kind ClassifyForList(const WindowInfo &info, bool explorer, bool netscape, bool opera);
    // The titles the add-rule dialog offers: those of the windows that
    // ClassifyForList takes, top-level or inside a container, in desktop
    // order, less the empty ones and the browsers' own frame titles.
    static QStringList CandidateTitles(DesktopWindows *windows, bool explorer, bool netscape, bool opera);
    // Whether a window whose WM_CLASS class part is wmClass is a window of
    // the Windows class windowsClass: that exact name, or one of the
    // browsers run here that stand for it ("MozillaWindowClass": Firefox;
    // "IEFrame": Chromium, Chrome, Epiphany, Falkon, Konqueror).
    static bool IsClass(const QString &wmClass, const QString &windowsClass);
    // The size and position of an advertisement window.
    static bool LooksLikeAd(const QRect &frame, const QRect &desktop);

    explicit TSPopupThread(DesktopWindows *windows);
    ~TSPopupThread() override;

    std::atomic<bool> Netscape{false};
    std::atomic<bool> Explorer{false};
    std::atomic<bool> Opera{false};
    std::atomic<bool> Heuristic{false};

    QStringList Titles() const;
    void SetTitles(const QStringList &titles);

    // Set before the thread starts.
    std::function<void()> OnNewWindow;                                 // user-interface thread, after each pass
    std::function<void(const QString &title, const QString &rule)> OnKilled; // user-interface thread
    std::function<bool()> Bypass;                                      // this thread: true keeps every window

    // One pass over the desktop; the thread runs it every 500 ms.
    void CheckWindows();
    // Ends the thread and waits for it.
    void Stop();

protected:
    void run() override;

private:
    struct Sync;

    void CheckBrowserWindow(WindowId window, const WindowInfo &info, const QRect &desktop, const QStringList &titles);
    void CheckContainer(WindowId container, const QRect &desktop, const QStringList &titles, QSet<WindowId> &seen);
    void Close(WindowId window);
    bool RunOnUiThread(const std::function<void()> &call);

    DesktopWindows *m_windows;
    mutable QMutex m_titlesMutex;
    QStringList m_titles;
    std::shared_ptr<Sync> m_sync;
    // The window being closed and the rule that closed it.
    QString Title;
    QString Rule;
    // Closing a window is a request the other program answers in its own
    // time: one already asked is not asked, nor reported, again.
    QSet<WindowId> m_asked;
};

// The pop-up killer: the user's rules, the watcher thread and the browser's
// DDE road.
class TSPopup
{
public:
    TSPopup(const TSPopupServices &services, TSPopupHooks hooks);
    ~TSPopup();

    TSPopup(const TSPopup &) = delete;
    TSPopup &operator=(const TSPopup &) = delete;

    bool Explorer() const { return m_explorer; }
    bool Netscape() const { return m_netscape; }
    bool Opera() const { return m_opera; }
    bool Heuristic() const { return m_heuristic; }
    bool ScrollLock() const { return m_scrollLock; }
    void SetExplorer(bool value);
    void SetNetscape(bool value);
    void SetOpera(bool value);
    void SetHeuristic(bool value);
    void SetScrollLock(bool value) { m_scrollLock = value; }

    QStringList Titles() const { return m_titles; }
    void SetTitles(const QStringList &titles);
    QStringList Urls() const { return m_urls; }
    void SetUrls(const QStringList &urls) { m_urls = urls; }

    // element is the "Popups" element, or null when there is none.
    bool LoadFromXml(const XmlElement *element);
    void SaveToXml(XmlElement *element) const;

    void AddForegroundTitle();
    bool MatchTitle(const QString &title) const;
    bool MatchUrl(const QString &address) const;

    // A service registration heard through DDE.
    void ServerRegistered(const QString &service, const QString &instance, const QDateTime &now);
    bool NewWindowPending() const { return m_newWindow; }
    void CheckNewWindow();
    void KillBrowserWindow(const QString &info, const QString &windowId);

    // The settings arrive after the pop-up killer is created.
    void SetOptions(TOptions *options) { m_services.Options = options; }

    // The running watcher, or null.
    TSPopupThread *Thread() const { return m_thread.get(); }

    // The window classes whose title the foreground hot key takes.
    static const QStringList ForegroundClasses;

private:
    void UpdateThread();
    bool Bypass() const;
    void ReportKilled(const QString &title, const QString &rule);
    void Killed(const QString &title);

    TSPopupServices m_services;
    TSPopupHooks m_hooks;
    bool m_explorer = false;
    bool m_netscape = false;
    bool m_opera = false;
    bool m_heuristic = false;
    std::atomic<bool> m_scrollLock{false};
    QStringList m_titles;
    QStringList m_urls;
    std::unique_ptr<TSPopupThread> m_thread;

    bool m_ddeActive = false;
    bool m_newWindow = false;
    bool m_checking = false;
    QDateTime m_lastOpera;
    QString m_pendingId;
    QString m_newestId;
};
