#include "plugins/explorer/explorerlog.h"

#include "plugins/explorer/explorerplugin.h"

#include "contract/messages.h"
#include "contract/pluginform.h"

#include <QEvent>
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
    if (m_lines.size() > MaxLines)
        m_lines.removeFirst();
    if (!m_window)
        return;
    QListWidget *list = m_window->ListBox1;
    list->addItem(line);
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
        window->Explorer = m_owner;
        window->SetSivano(m_owner->Sivano());
        window->RegisterForm();
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TExplorerLog::Close()
{
    delete m_window.data();
}

bool TExplorerLog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        Guarded([this] { Show(); });
    return QObject::eventFilter(watched, event);
}

} // namespace SIVANO_EXPLORER_NS
