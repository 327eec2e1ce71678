/*
 * Keeps an in-memory window tree, keyboard state, hot-key registrations and DDE answers that tests
 * fill and inspect. Window and keyboard calls take the object's mutex, so a poller on another
 * thread can read them while the test changes them. Windows link to their parent by id, with
 * parent 0 marking top-level ones. The DDE fake hands out conversations and passes announcements
 * on only between start and stop; each conversation logs its requests in the owner and draws
 * answers from the owner's per-topic lists.
 */
#include "common/fakedesktop.h"

void FakeDesktopWindows::addWindow(const Window &window)
{
    QMutexLocker lock(&m_mutex);
    m_windows.append(window);
}

void FakeDesktopWindows::removeWindow(WindowId id)
{
    QMutexLocker lock(&m_mutex);
    m_windows.removeIf([id](const Window &w) { return w.id == id; });
}

bool FakeDesktopWindows::contains(WindowId id) const
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_windows.begin(), m_windows.end(), [id](const Window &w) { return w.id == id; });
}

QList<WindowId> FakeDesktopWindows::closed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

void FakeDesktopWindows::setCloseRefused(bool refused)
{
    QMutexLocker lock(&m_mutex);
    m_closeRefused = refused;
}

void FakeDesktopWindows::setForeground(WindowId id)
{
    QMutexLocker lock(&m_mutex);
    m_foreground = id;
}

void FakeDesktopWindows::setDesktop(const QRect &desktop)
{
    QMutexLocker lock(&m_mutex);
    m_desktop = desktop;
}

int FakeDesktopWindows::enumerations() const
{
    QMutexLocker lock(&m_mutex);
    return m_enumerations;
}

// The count is bumped under its own short lock, released before childWindows locks again; QMutex
// is not recursive, so holding it across that call would deadlock.
QList<WindowId> FakeDesktopWindows::topLevelWindows()
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_enumerations;
    }
    return childWindows(0);
}

// Window 0 selects the top-level windows, since that is the parent value they carry; results keep
// insertion order.
QList<WindowId> FakeDesktopWindows::childWindows(WindowId window)
{
    QMutexLocker lock(&m_mutex);
    QList<WindowId> result;
    for (const Window &w : std::as_const(m_windows)) {
        if (w.parent == window)
            result.append(w.id);
    }
    return result;
}

std::optional<WindowInfo> FakeDesktopWindows::windowInfo(WindowId window)
{
    QMutexLocker lock(&m_mutex);
    for (const Window &w : std::as_const(m_windows)) {
        if (w.id == window)
            return w.info;
    }
    return std::nullopt;
}

// Returns false when refused or when the id matched nothing, so only real closes reach m_closed;
// the window goes together with its direct children.
bool FakeDesktopWindows::closeWindow(WindowId window)
{
    QMutexLocker lock(&m_mutex);
    if (m_closeRefused)
        return false;
    const qsizetype before = m_windows.size();
    m_windows.removeIf([window](const Window &w) { return w.id == window || w.parent == window; });
    if (m_windows.size() == before)
        return false;
    m_closed.append(window);
    return true;
}

WindowId FakeDesktopWindows::foregroundWindow()
{
    QMutexLocker lock(&m_mutex);
    return m_foreground;
}

QRect FakeDesktopWindows::virtualDesktop()
{
    QMutexLocker lock(&m_mutex);
    return m_desktop;
}

void FakeKeyboardState::setKeysDown(const QSet<int> &keys)
{
    QMutexLocker lock(&m_mutex);
    m_down = keys;
}

void FakeKeyboardState::setScrollLock(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_scrollLock = on;
}

bool FakeKeyboardState::isKeyDown(int virtualKey)
{
    QMutexLocker lock(&m_mutex);
    return m_down.contains(virtualKey);
}

bool FakeKeyboardState::scrollLockOn()
{
    QMutexLocker lock(&m_mutex);
    return m_scrollLock;
}

// Any earlier registration under this id is dropped first, so re-registering id 3 with key 0 after
// key 65 leaves id 3 absent and returns false.
bool FakeHotKeys::registerHotKey(int id, int virtualKey, int modifiers)
{
    m_registered.remove(id);
    if (virtualKey <= 0 || virtualKey > 255)
        return false;
    m_registered.insert(id, Registration{virtualKey, modifiers});
    return true;
}

class FakeDdeConversation : public DdeConversation
{
public:
    FakeDdeConversation(FakeBrowserDde *owner, QString service, QString topic)
        : m_owner(owner), m_service(std::move(service)), m_topic(std::move(topic))
    {
    }

    // Every call is logged before answering; with answers "a","b" for a topic, calls return a,
    // then b, then b again, and an empty list gives nullopt.
    std::optional<QString> request(const QString &item) override
    {
        m_owner->m_requests.append({m_service, m_topic, item});
        QStringList &answers = m_owner->m_answers[m_topic];
        if (answers.isEmpty())
            return std::nullopt;
        return answers.size() > 1 ? answers.takeFirst() : answers.first();
    }

private:
    FakeBrowserDde *m_owner;
    QString m_service;
    QString m_topic;
};

// Announcements made before start or after stop are dropped.
void FakeBrowserDde::announce(const QString &service, const QString &instance)
{
    if (m_started && m_handler)
        m_handler(service, instance);
}

void FakeBrowserDde::setAnswers(const QString &topic, const QStringList &answers)
{
    m_answers.insert(topic, answers);
}

bool FakeBrowserDde::start(const QString &ownService, RegistrationHandler handler)
{
    m_started = true;
    m_ownService = ownService;
    m_handler = std::move(handler);
    return true;
}

void FakeBrowserDde::stop()
{
    m_started = false;
    m_handler = nullptr;
}

// Null outside start and stop; the conversation keeps a raw pointer back to this fake, so it must
// not outlive it.
std::unique_ptr<DdeConversation> FakeBrowserDde::connect(const QString &service, const QString &topic)
{
    if (!m_started)
        return nullptr;
    return std::make_unique<FakeDdeConversation>(this, service, topic);
}
