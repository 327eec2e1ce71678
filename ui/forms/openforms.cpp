/*
 * Keeps the program's list of open secondary windows as guarded pointers, so a window already gone
 * reads as null.
 */
#include "ui/forms/openforms.h"

void TOpenForms::add(QWidget *form)
{
    if (form)
        m_forms.append(form);
}

void TOpenForms::remove(QWidget *form)
{
    // Searching from the end removes the newest entry of a window listed twice.
    for (qsizetype i = m_forms.size() - 1; i >= 0; --i) {
        if (m_forms.at(i) == form) {
            m_forms.removeAt(i);
            return;
        }
    }
}

QWidget *TOpenForms::item(int i) const
{
    return i >= 0 && i < m_forms.size() ? m_forms.at(i).data() : nullptr;
}

TOpenForms &OpenForms()
{
    static TOpenForms forms;
    return forms;
}
