/*
 * A list editor for text patterns: a list widget with add, remove and "More" buttons, all built by
 * Setup rather than the constructor. Entries are trimmed and empty ones refused. With unique on, a
 * case-insensitive repeat is also refused, both when adding one entry and when importing a file.
 * Import and export use one menu per window, found by object name, whose actions reach the list
 * that last opened it through a property. Failures are shown through the window service when it
 * exists and return false.
 */
#include "ui/forms/optionspatterns.h"

#include "base/reasons.h"

#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Property on the shared menu that holds the list it was last opened for.
const char *const TargetProperty = "patternList";

QStringList listFilters()
{
    return {FileRequest::Filter(Strings::TypeList, QLatin1StringView("*.pf")),
            FileRequest::Filter(Strings::TypeAll, QLatin1StringView("*"))};
}

void tell(const QString &text)
{
    // Without the services the message is dropped, and callers still see false.
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(text);
}

} // namespace

TOptionsPatternList::TOptionsPatternList(QWidget *parent)
    : QWidget(parent)
{
}

void TOptionsPatternList::Setup(const QString &listName, bool unique)
{
    // Must run once before any other member, since every method uses the widgets created here.
    m_unique = unique;
    m_list = new QListWidget(this);
    m_add = new QPushButton(tr("&Add..."), this);
    m_remove = new QPushButton(tr("&Remove"), this);
    m_more = new QPushButton(tr("&More..."), this);
    m_list->setObjectName(listName);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_add->setObjectName(listName + QStringLiteral("Add"));
    m_remove->setObjectName(listName + QStringLiteral("Remove"));
    m_more->setObjectName(listName + QStringLiteral("More"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_more);
    layout->addLayout(buttons);
    // The add button only emits addRequested; whoever owns the list decides what to add.
    connect(m_add, &QPushButton::clicked, this, &TOptionsPatternList::addRequested);
    connect(m_remove, &QPushButton::clicked, this, &TOptionsPatternList::RemoveSelected);
    connect(m_more, &QPushButton::clicked, this, &TOptionsPatternList::MoreClick);
}

QStringList TOptionsPatternList::Items() const
{
    QStringList items;
    for (int i = 0; i < m_list->count(); ++i)
        items.append(m_list->item(i)->text());
    return items;
}

void TOptionsPatternList::SetItems(const QStringList &items)
{
    m_list->clear();
    m_list->addItems(items);
}

bool TOptionsPatternList::Contains(const QString &text) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TOptionsPatternList::Add(const QString &text)
{
    // Example: "  *.tmp " is stored as "*.tmp", and with unique on a later "*.TMP" is refused.
    const QString entry = text.trimmed();
    if (entry.isEmpty() || (m_unique && Contains(entry)))
        return false;
    m_list->addItem(entry);
    return true;
}

void TOptionsPatternList::RemoveSelected()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // Deleting an item takes it out of the list; the loop walks the copied selection, so it is
    // unaffected.
    for (QListWidgetItem *item : selected)
        delete item;
}

bool TOptionsPatternList::Import(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tell(Strings::formatText(Strings::ReadFailed, {fileName, Reasons::system(file.errorString())}));
        return false;
    }
    // Doubles are found through a set, so a long file stays quick.
    QSet<QString> known;
    for (const QString &item : Items())
        known.insert(item.toLower());
    QStringList added;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    // Reading stops after MaxListImportLines lines, blank ones counted, so a huge file is cut
    // short. Repeats within the file itself are dropped too, because each new key joins the set.
    for (int count = 0; count < MaxListImportLines && in.readLineInto(&line); ++count) {
        const QString entry = line.trimmed();
        if (entry.isEmpty())
            continue;
        const QString key = entry.toLower();
        if (m_unique && known.contains(key))
            continue;
        known.insert(key);
        added.append(entry);
    }
    // The new entries are added in one call after reading ends.
    m_list->addItems(added);
    return true;
}

bool TOptionsPatternList::Export(const QString &fileName) const
{
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            lines.append(m_list->item(i)->text());
    // With no selection the whole list is exported.
    if (lines.isEmpty())
        lines = Items();
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        for (const QString &line : lines)
            file.write(line.toUtf8() + "\r\n");
        ok = file.commit();
    }
    if (!ok)
        tell(Strings::formatText(Strings::WriteFailed, {fileName, Reasons::system(file.errorString())}));
    return ok;
}

QMenu *TOptionsPatternList::UrlsPopup()
{
    // Found and parented on the top-level window, so every list in one window shares a single
    // menu.
    QWidget *owner = window();
    auto *menu = owner->findChild<QMenu *>(QStringLiteral("UrlsPopup"));
    if (menu) {
        // The language may have changed since the menu was made.
        for (QAction *action : menu->actions())
            action->setText(action->objectName() == QLatin1String("Import1") ? Strings::ListImport
                                                                              : Strings::ListExport);
        return menu;
    }
    menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("UrlsPopup"));
    QAction *import = menu->addAction(Strings::ListImport);
    import->setObjectName(QStringLiteral("Import1"));
    QAction *exportAction = menu->addAction(Strings::ListExport);
    exportAction->setObjectName(QStringLiteral("Export1"));
    // The target is read when an action fires, so the same connections serve whichever list set
    // the property last; a value that is not a list gives null and the action does nothing.
    const auto target = [menu] {
        return qobject_cast<TOptionsPatternList *>(menu->property(TargetProperty).value<QObject *>());
    };
    connect(import, &QAction::triggered, menu, [target] {
        if (TOptionsPatternList *list = target())
            list->Import1Click();
    });
    connect(exportAction, &QAction::triggered, menu, [target] {
        if (TOptionsPatternList *list = target())
            list->Export1Click();
    });
    return menu;
}

void TOptionsPatternList::MoreClick()
{
    QMenu *menu = UrlsPopup();
    // This list is recorded as the target before the menu shows, so the shared actions act on it.
    menu->setProperty(TargetProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // Opens at the More button's bottom-left corner.
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

void TOptionsPatternList::Import1Click()
{
    FileRequest request;
    request.Filters = listFilters();
    const QString file = Chooser::current().openFile(this, request);
    // An empty name ends here without importing.
    if (!file.isEmpty())
        Import(file);
}

void TOptionsPatternList::Export1Click()
{
    FileRequest request;
    request.Filters = listFilters();
    request.DefaultSuffix = QStringLiteral("pf");
    const QString file = Chooser::current().saveFile(this, request);
    // Export reports its own failures, so the result is not needed here.
    if (!file.isEmpty())
        Export(file);
}
