/*
 * Rebuilds a Windows menu from OpenForms. The first action is kept as the placeholder and every
 * other action is removed. Each listed window with tag 0 then gets an entry that brings it to the
 * front by its index. The placeholder shows only when no window was added.
 */
#include "ui/forms/windowsmenu.h"

#include "core/strings.h"
#include "ui/forms/openforms.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

void fillWindowsMenu(QMenu *menu)
{
    if (!menu)
        return;
    if (menu->actions().isEmpty())
        menu->addAction(QString());
    const QList<QAction *> entries = menu->actions();
    // Index 0, the placeholder, is kept; every later entry is removed.
    for (qsizetype i = 1; i < entries.size(); ++i) {
        menu->removeAction(entries.at(i));
        // The menu may be the sender of the click that is running.
        entries.at(i)->deleteLater();
    }

    bool added = false;
    const TOpenForms &forms = OpenForms();
    for (int i = 0; i < forms.count(); ++i) {
        const QWidget *form = forms.item(i);
        if (!form || form->property("Tag").toInt() != 0)
            continue;
        // A caption's "&" is text, not a shortcut mark.
        QString caption = form->windowTitle();
        // For example, "Save & Exit" becomes "Save && Exit".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *entry = menu->addAction(caption);
        entry->setData(i);
        // The entry is the connection's context, so the connection ends when the entry is freed.
        // The lambda captures the index, not the window.
        QObject::connect(entry, &QAction::triggered, entry, [i] { bringOpenFormToFront(i); });
        added = true;
    }

    QAction *placeholder = entries.constFirst();
    placeholder->setText(Strings::MenuNoRecent);
    placeholder->setEnabled(false);
    placeholder->setVisible(!added);
}

void bringOpenFormToFront(int index)
{
    if (index < 0 || index >= OpenForms().count())
        return;
    QWidget *form = OpenForms().item(index);
    if (!form)
        return;
    // show also brings back a hidden window before it is raised and activated.
    form->show();
    form->raise();
    form->activateWindow();
}
