/*
 * Rebuilds a recent-files menu: the constructor cuts it to its first entry, AddFile appends and
 * counts one action per file, and Finish shows that first entry only when no file was added.
 */
#include "ui/forms/recentmenu.h"

#include "core/strings.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

TRecentMenu::TRecentMenu(QMenu *menu)
    : m_menu(menu)
{
    QList<QAction *> actions = menu->actions();
    // Each later entry is removed, and deleted only when the menu owns it.
    m_none = actions.isEmpty() ? nullptr : actions.takeFirst();
    for (QAction *action : actions) {
        menu->removeAction(action);
        if (action->parent() == menu)
            delete action;
    }
    if (!m_none) {
        m_none = menu->addAction(Strings::MenuNoRecent);
        m_none->setEnabled(false);
    }
}

QAction *TRecentMenu::AddFile(const QString &fileName)
{
    // A "&" in a path is shown, not taken as a shortcut mark.
    QString caption = fileName;
    QAction *entry = m_menu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    entry->setToolTip(fileName);
    entry->setStatusTip(fileName);
    entry->setEnabled(QFileInfo(fileName).isFile());
    ++m_count;
    return entry;
}

void TRecentMenu::Finish()
{
    // The text is set again from Strings on every finish.
    m_none->setText(Strings::MenuNoRecent);
    m_none->setVisible(m_count == 0);
}
