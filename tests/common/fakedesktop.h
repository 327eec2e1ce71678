#pragma once

#include "platform/browserdde.h"
#include "platform/desktopwindows.h"
#include "platform/globalhotkeys.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

// Stand-ins for the desktop in tests: windows, keyboard, hot keys and the
// browser's DDE service that a test sets up and inspects. The window and
// keyboard fakes may be read from another thread.

class FakeDesktopWindows : public DesktopWindows
{
public:
    struct Window
    {
        WindowId id = 0;
        WindowInfo info;
        WindowId parent = 0; // 0: a top-level window
    };

    void addWindow(const Window &window);
    void removeWindow(WindowId id);
    bool contains(WindowId id) const;
    QList<WindowId> closed() const;
    void setCloseRefused(bool refused);
    void setForeground(WindowId id);
    void setDesktop(const QRect &desktop);
    // How many times the window list was read: a test waits for whole passes.
    int enumerations() const;

    QList<WindowId> topLevelWindows() override;
    QList<WindowId> childWindows(WindowId window) override;
    std::optional<WindowInfo> windowInfo(WindowId window) override;
    bool closeWindow(WindowId window) override;
    WindowId foregroundWindow() override;
    QRect virtualDesktop() override;

private:
    mutable QMutex m_mutex;
    QList<Window> m_windows;
    QList<WindowId> m_closed;
    int m_enumerations = 0;
    bool m_closeRefused = false;
    WindowId m_foreground = 0;
    QRect m_desktop{0, 0, 1024, 768};
};

class FakeKeyboardState : public KeyboardState
{
public:
    void setKeysDown(const QSet<int> &keys);
    void setScrollLock(bool on);

    bool isKeyDown(int virtualKey) override;
    bool scrollLockOn() override;

private:
    QMutex m_mutex;
    QSet<int> m_down;
    bool m_scrollLock = false;
};

class FakeHotKeys : public GlobalHotKeys
{
public:
    struct Registration
    {
        int virtualKey = 0;
        int modifiers = 0;
    };

    // Registered ids with their keys.
    QHash<int, Registration> registered() const { return m_registered; }
    void press(int id) { activated(id); }

    bool registerHotKey(int id, int virtualKey, int modifiers) override;
    void unregisterHotKey(int id) override { m_registered.remove(id); }

private:
    QHash<int, Registration> m_registered;
};

class FakeBrowserDde : public BrowserDde
{
public:
    struct Request
    {
        QString service, topic, item;
    };

    bool isStarted() const { return m_started; }
    QString ownService() const { return m_ownService; }
    // Plays a service registration as the system would report it.
    void announce(const QString &service, const QString &instance);
    // Answers handed out in turn to requests of this topic; the last one repeats.
    void setAnswers(const QString &topic, const QStringList &answers);
    QList<Request> requests() const { return m_requests; }

    bool start(const QString &ownService, RegistrationHandler handler) override;
    void stop() override;
    std::unique_ptr<DdeConversation> connect(const QString &service, const QString &topic) override;

private:
    friend class FakeDdeConversation;
    bool m_started = false;
    QString m_ownService;
    RegistrationHandler m_handler;
    QHash<QString, QStringList> m_answers;
    QList<Request> m_requests;
};
