#pragma once

#include "platform/virtualkeys.h"
#include "platform/xcbsupport.h"

#include <QByteArray>
#include <QStandardPaths>

#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// An Xvfb on a free display number, gone with the object.
class XvfbServer
{
public:
    XvfbServer()
    {
        const QByteArray program = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toLocal8Bit();
        int fds[2];
        m_installed = !program.isEmpty();
        if (!m_installed || ::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // The server goes with this process, even when a test crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            ::execl(program.constData(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                    "1280x1024x24", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        QByteArray number;
        pollfd p{fds[0], POLLIN, 0};
        while (m_pid > 0 && !number.endsWith('\n') && ::poll(&p, 1, 20000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.endsWith('\n'))
            m_display = ':' + number.trimmed();
    }
    ~XvfbServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool installed() const { return m_installed; }
    QByteArray display() const { return m_display; }

private:
    bool m_installed = false;
    pid_t m_pid = -1;
    QByteArray m_display;
};

// Presses and releases a key on a display through XTEST, as a user at the
// keyboard would: it goes to the window that has the focus. False when the
// display or the key is not there.
inline bool pressKey(const QByteArray &display, int virtualKey)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QList<xcb_keycode_t> codes = Xcb::keycodes(c, VirtualKeys::keysyms(virtualKey));
    if (!codes.isEmpty()) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, codes.first(), XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, codes.first(), XCB_CURRENT_TIME, root, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
    return !codes.isEmpty();
}
