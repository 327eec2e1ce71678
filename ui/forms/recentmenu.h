#pragma once

#include <QString>

class QAction;
class QMenu;

// The menus of recent files (Recent Projects, Recent Downloads): rebuilt
// each time they open, their first entry kept to say that there is nothing
// to list.
class TRecentMenu
{
public:
    // Cuts the menu back to its first entry, made when the menu is empty.
    explicit TRecentMenu(QMenu *menu);

    // One entry for a file: the full name as caption and hint, disabled
    // while the file is missing.
    QAction *AddFile(const QString &fileName);
    // Shows the first entry, "There is no item", only when no file was
    // added.
    void Finish();

    int Count() const { return m_count; }

private:
    QMenu *m_menu;
    QAction *m_none;
    int m_count = 0;
};
