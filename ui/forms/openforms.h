#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// The program's open secondary windows, plug-in windows included, in the
// order they opened. The list owns none of them; an index names a window
// only until the list changes. Windows that close go out of the list
// themselves (TSForm) or through the host interface (plug-in windows).
class TOpenForms
{
public:
    void add(QWidget *form);
    // Removes the last entry that is form; nothing when it is not listed.
    void remove(QWidget *form);
    int count() const { return int(m_forms.size()); }
    // Null when i is out of range or the window is already gone.
    QWidget *item(int i) const;

private:
    QList<QPointer<QWidget>> m_forms;
};

// The one list of the program.
TOpenForms &OpenForms();
