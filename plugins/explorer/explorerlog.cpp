/*
 * Keeps a bounded list of one explorer window's log lines and a message window, made on first use,
 * that shows them. Add stores each line and copies it into the window when one is open; Show
 * creates, fills, sizes and registers the window the first time, then brings it forward. A double
 * click on the watched area calls Show. The window is held through a QPointer, so it reads as null
 * again once it is destroyed.
 */
#include "plugins/explorer/explorerlog.h"

#include "plugins/explorer/explorerplugin.h"

#include "contract/messages.h"
#include "contract/pluginform.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QListWidget>

namespace SIVANO_EXPLORER_NS {

TExplorerLog::TExplorerLog(TPluginForm *owner, QWidget *clickArea)
    : QObject(owner)
    , m_owner(owner)
{
    if (clickArea)
        clickArea->installEventFilter(this);
}

TExplorerLog::~TExplorerLog()
{
    Close();
}

void TExplorerLog::Add(const QString &line)
{
    m_lines.append(line);
    // With MaxLines lines already kept, adding one more drops the oldest, so the count stays at
    // 10000.
    if (m_lines.size() > MaxLines)
        m_lines.removeFirst();
    if (!m_window)
        return;
    QListWidget *list = m_window->ListBox1;
    list->addItem(line);
    // The open list is trimmed on its own, in step with m_lines.
    if (list->count() > MaxLines)
        delete list->takeItem(0);
    list->scrollToBottom();
}

void TExplorerLog::Show()
{
    if (!m_window) {
        auto *window = new TfoMessages(m_owner);
        if (TExplorerPlugin *plugin = TExplorerPlugin::Instance())
            plugin->TranslateForm(window);
        window->ListBox1->addItems(m_lines);
        window->ListBox1->scrollToBottom();
        fitWindow(window);
        window->Explorer = m_owner;
        window->SetSivano(m_owner->Sivano());
        window->RegisterForm();
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TExplorerLog::fitWindow(TfoMessages *window) const
{
    // Wide enough for the lines (a long one scrolls), never wider than the
    // screen, and at least as wide as half the explorer.
    const QFontMetrics metrics(window->ListBox1->font());
    int widest = 0;
    for (qsizetype i = qMax<qsizetype>(0, m_lines.size() - FittedLines); i < m_lines.size(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(m_lines.at(i).left(300)));
    const QScreen *screen = m_owner->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Example: an explorer 1400 wide gives a floor of 700; a widest line of 500 asks for 548; a
    // 1920-wide screen caps it at 1728; the window is 700 wide.
    const int width = qBound(qMax(520, m_owner->width() / 2), widest + 48, qMax(520, area.width() * 9 / 10));
    const int height = qBound(240, m_owner->height() / 2, qMax(240, area.height() * 8 / 10));
    window->resize(width, height);
}

void TExplorerLog::Close()
{
    delete m_window.data();
}

bool TExplorerLog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        Guarded([this] { Show(); });
    // The double click still reaches the watched widget; the filter only adds Show.
    return QObject::eventFilter(watched, event);
}

} // namespace SIVANO_EXPLORER_NS
