/*
 * Runs the Add Urls window. SetUrls turns comma text into checked rows, with type names and icons
 * cached. The selection tools, the More menu and the Choose Extensions dialog only change which
 * rows are checked. OkButtonClick feeds each checked address to the add-download prompt inside one
 * batch; in confirmation use it only accepts, and the caller reads CheckedUrls. Filling and adding
 * let events run every EventsEveryMs, so each loop rechecks through a QPointer that the window
 * still exists. Column layout and window size are read from options at construction and stored on
 * each non-spontaneous hide.
 */
#include "ui/forms/addurls.h"

#include "base/commatext.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "contract/records.h"
#include "contract/shellinfo.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/progress.h"

#include "ui_addurls.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Logical column indexes of UrlList. The check box of each row lives in NameColumn.
enum Column { NameColumn = 0, TypeColumn = 1, UrlColumn = 2 };

// Creates an action owned by owner and adds it to menu when one is given. With a null menu the
// caller attaches it elsewhere, as done for Select All and Help.
QAction *makeAction(QWidget *owner, QMenu *menu, const char *name, const QString &text)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    if (menu)
        menu->addAction(action);
    return action;
}

} // namespace

TfoAddUrls::TfoAddUrls(QWidget *parent)
    : TSForm(parent, Qt::Window)
    , ui(std::make_unique<Ui::TfoAddUrls>())
{
    ui->setupUi(this);
    // Widths stay as the user left them, so the stored layout reads back.
    ui->UrlList->header()->setStretchLastSection(false);
    ui->UrlList->header()->resizeSection(NameColumn, 120);
    ui->UrlList->header()->resizeSection(TypeColumn, 75);
    ui->UrlList->header()->resizeSection(UrlColumn, 210);

    // The More button pops this menu up below itself. Use Referer starts ticked, so addresses are
    // added with the referring page unless the user unticks it.
    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("MoreMenu"));
    QAction *extensions = makeAction(this, m_moreMenu, "actChooseExtension", tr("Choose &Extensions..."));
    QAction *containing = makeAction(this, m_moreMenu, "CheckContaining", tr("&Check Items Containing..."));
    QAction *invert = makeAction(this, m_moreMenu, "Invert1", tr("&Invert Selection"));
    m_moreMenu->addSeparator();
    m_useReferer = makeAction(this, m_moreMenu, "UseReferer", tr("Use Referer"));
    m_useReferer->setCheckable(true);
    m_useReferer->setChecked(true);
    connect(extensions, &QAction::triggered, this, &TfoAddUrls::actChooseExtensionExecute);
    connect(containing, &QAction::triggered, this, &TfoAddUrls::CheckContainingClick);
    connect(invert, &QAction::triggered, this, &TfoAddUrls::Invert1Click);

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_check = makeAction(this, m_popupMenu, "Check1", tr("&Check"));
    m_check->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    m_uncheck = makeAction(this, m_popupMenu, "Uncheck1", tr("&Uncheck"));
    m_uncheck->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcuts work from the list without its menu open.
    ui->UrlList->addAction(m_check);
    ui->UrlList->addAction(m_uncheck);
    // WidgetShortcut keeps Ctrl+Insert and Ctrl+Delete to the list when it has focus, so they
    // don't fire from other widgets of the window.
    for (QAction *action : {m_check, m_uncheck})
        action->setShortcutContext(Qt::WidgetShortcut);
    connect(m_check, &QAction::triggered, this, &TfoAddUrls::Check1Click);
    connect(m_uncheck, &QAction::triggered, this, &TfoAddUrls::Uncheck1Click);
    // Check and Uncheck are enabled only while rows are selected. The state is refreshed both when
    // the menu opens and on each selection change, because the shortcuts work without the menu.
    connect(m_popupMenu, &QMenu::aboutToShow, this, &TfoAddUrls::PopupMenu1Popup);
    connect(ui->UrlList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfoAddUrls::PopupMenu1Popup);
    ui->UrlList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->UrlList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popupMenu->popup(ui->UrlList->viewport()->mapToGlobal(pos)); });
    // Starts with both actions disabled, as the new list has no selection.
    PopupMenu1Popup();

    // Select All and F1 help are added to the form itself with WindowShortcut, so they act
    // anywhere in the window.
    QAction *selectAll = makeAction(this, nullptr, "actSelectAll", tr("Select All"));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->setShortcutContext(Qt::WindowShortcut);
    TSForm::addAction(selectAll);
    connect(selectAll, &QAction::triggered, this, &TfoAddUrls::actSelectAllExecute);
    QAction *help = makeAction(this, nullptr, "actHelp", QString());
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    TSForm::addAction(help);
    connect(help, &QAction::triggered, this, &TfoAddUrls::actHelpExecute);

    connect(ui->AllButton, &QPushButton::clicked, this, &TfoAddUrls::AllButtonClick);
    connect(ui->NoneButton, &QPushButton::clicked, this, &TfoAddUrls::NoneButtonClick);
    connect(ui->MoreButton, &QPushButton::clicked, this, &TfoAddUrls::MoreButtonClick);
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoAddUrls::OkButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TfoAddUrls::reject);

    // The stored size must be applied before centering, since the frame to center is built from
    // size().
    loadLayout();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfoAddUrls::~TfoAddUrls() = default;

QTreeWidget *TfoAddUrls::UrlList() const
{
    return ui->UrlList;
}

// --- Filling ---------------------------------------------------------------------

QStringList TfoAddUrls::RemoveDuplicates(const QStringList &List)
{
    // An empty list goes back unchanged; the code below needs element 0.
    if (List.isEmpty())
        return List;
    // From the end, so the last of equal addresses is the one kept.
    QSet<QString> seen;
    QStringList kept;
    // Stops at 1, so element 0 is never tested and never enters seen, and a later address equal to
    // it is still kept. Example: a, b, B, c, b walks back keeping b and c and dropping B and b,
    // giving a, c, b.
    for (qsizetype i = List.size() - 1; i >= 1; --i) {
        const QString lower = List.at(i).toLower();
        if (lower.contains(QLatin1String("javas")) || seen.contains(lower))
            continue;
        seen.insert(lower);
        kept.append(List.at(i));
    }
    kept.append(List.first());
    // Restores the original order after the backwards walk.
    std::reverse(kept.begin(), kept.end());
    return kept;
}

QString TfoAddUrls::RemoveDuplicates(const QString &Text)
{
    return CommaText::join(RemoveDuplicates(CommaText::split(Text)));
}

void TfoAddUrls::SetUrls(const QString &Text)
{
    if (Text.isEmpty())
        return;
    // mid(1) drops the leading marker character. Element 0 of what remains is the referring page,
    // and the rest are addresses.
    QStringList list = RemoveDuplicates(CommaText::split(Text.mid(1)));
    if (list.isEmpty())
        return;
    // The cap counts addresses only, hence the +1 for the referring page. Example: 10005 entries
    // log 10004 addresses and keep 10001 entries, the page plus 10000 addresses.
    if (list.size() > MaxAddUrls + 1) {
        if (Sucker)
            Sucker->Log(QStringLiteral("Add URLs: %1 addresses, only the first %2 taken")
                            .arg(list.size() - 1)
                            .arg(MaxAddUrls));
        list.resize(MaxAddUrls + 1);
    }
    m_referer = list.first();

    QPointer<TfoAddUrls> self(this);
    // A null cancel text gives the progress dialog no cancel button. Being window-modal, it blocks
    // this window while processEvents lets the rest of the program run.
    QProgressDialog progress(Strings::ProcessUrls, QString(), 0, int(list.size()), this);
    progress.setObjectName(QStringLiteral("ProcessUrls"));
    progress.setWindowModality(Qt::WindowModal);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Rows are gathered here and added to the tree in bulk rather than one insert per address.
    QList<QTreeWidgetItem *> pending;
    const QIcon fallback = style()->standardIcon(QStyle::SP_FileIcon);
    auto flush = [&] {
        ui->UrlList->addTopLevelItems(pending);
        pending.clear();
    };
    // Starts at 1 to skip the referring page.
    for (qsizetype i = 1; i < list.size(); ++i) {
        const QString &url = list.at(i);
        if (url.contains(QLatin1String("mailto"), Qt::CaseInsensitive))
            continue;
        QString name = TSUtils::UrlExtractFileName(url);
        // When no file name comes out of the address, the row is named index.htm, and that name
        // also decides its type and icon.
        if (name.isEmpty())
            name = QStringLiteral("index.htm");
        // Type names and icons come from the name's extension: asked once
        // per extension, and one icon per type.
        const QString extension = NameExtension(name).toLower();
        // Example: a.JPG and b.jpg both look up .jpg, and a name without a dot looks up ".". Two
        // extensions with the same type name share one icon.
        auto type = m_typeByExtension.constFind(extension);
        if (type == m_typeByExtension.constEnd())
            type = m_typeByExtension.insert(extension, ShellInfo::GetShellTypeName(name));
        auto icon = m_iconByType.constFind(*type);
        if (icon == m_iconByType.constEnd()) {
            // A null shell icon falls back to the style's standard file icon.
            QIcon shell = ShellInfo::GetShellIcon(name);
            icon = m_iconByType.insert(*type, shell.isNull() ? fallback : shell);
        }
        auto *item = new QTreeWidgetItem({name, *type, url});
        item->setIcon(NameColumn, *icon);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every row starts checked.
        item->setCheckState(NameColumn, Qt::Checked);
        pending.append(item);
        // Roughly every 50 ms the gathered rows are shown, progress advances and events run. A
        // fill that finishes sooner never calls processEvents before the final flush.
        if (sinceEvents.elapsed() >= EventsEveryMs) {
            flush();
            progress.setValue(int(i));
            QCoreApplication::processEvents();
            // The window can be deleted during processEvents. Then none of its members may be
            // used, so any rows still pending are freed, since no tree owns them, and filling
            // ends.
            if (!self) {
                qDeleteAll(pending);
                return;
            }
            sinceEvents.restart();
        }
    }
    // Adds the rows gathered since the last pause. Reaching the maximum lets the progress dialog's
    // autoClose hide it.
    flush();
    progress.setValue(progress.maximum());
}

QString TfoAddUrls::NameExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot stays in the result. Example: archive.tar.gz gives .gz, README gives ".", and a name
    // ending in a dot also gives ".".
    return dot < 0 ? QStringLiteral(".") : name.mid(dot);
}

QStringList TfoAddUrls::CheckedUrls() const
{
    QStringList urls;
    // Reads the check state from NameColumn and the address from UrlColumn, row by row.
    for (int i = 0; i < ui->UrlList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->UrlList->topLevelItem(i);
        if (item->checkState(NameColumn) == Qt::Checked)
            urls.append(item->text(UrlColumn));
    }
    return urls;
}

void TfoAddUrls::SetConfirmOnly(const QString &projectName)
{
    // With this set, OkButtonClick only accepts and leaves the adding to the caller.
    m_confirmOnly = true;
    m_useReferer->setVisible(false);
    setWindowTitle(windowTitle() + QLatin1String(" - ") + projectName);
}

// --- Selection tools -------------------------------------------------------------

void TfoAddUrls::setAllChecked(Qt::CheckState state)
{
    QTreeWidget *list = ui->UrlList;
    // Painting is suspended, so a long list repaints once instead of once per row.
    list->setUpdatesEnabled(false);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(NameColumn, state);
    list->setUpdatesEnabled(true);
}

void TfoAddUrls::AllButtonClick()
{
    setAllChecked(Qt::Checked);
}

void TfoAddUrls::NoneButtonClick()
{
    setAllChecked(Qt::Unchecked);
}

void TfoAddUrls::Invert1Click()
{
    QTreeWidget *list = ui->UrlList;
    list->setUpdatesEnabled(false);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        // Any state other than Checked becomes Checked.
        item->setCheckState(NameColumn, item->checkState(NameColumn) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    list->setUpdatesEnabled(true);
}

void TfoAddUrls::Check1Click()
{
    // Acts only on the selected rows. Both shortcut and menu entry are disabled when none are
    // selected.
    for (QTreeWidgetItem *item : ui->UrlList->selectedItems())
        item->setCheckState(NameColumn, Qt::Checked);
}

void TfoAddUrls::Uncheck1Click()
{
    for (QTreeWidgetItem *item : ui->UrlList->selectedItems())
        item->setCheckState(NameColumn, Qt::Unchecked);
}

void TfoAddUrls::PopupMenu1Popup()
{
    const bool selected = ui->UrlList->selectionModel()->hasSelection();
    m_check->setEnabled(selected);
    m_uncheck->setEnabled(selected);
}

void TfoAddUrls::actSelectAllExecute()
{
    ui->UrlList->selectAll();
}

void TfoAddUrls::MoreButtonClick()
{
    // Pops the menu at the button's lower left corner, so it opens just below the button.
    m_moreMenu->popup(ui->MoreButton->mapToGlobal(QPoint(0, ui->MoreButton->height())));
}

void TfoAddUrls::CheckContainingClick()
{
    QString text;
    // Cancelling, or entering an empty text, changes nothing.
    if (!Chooser::current().inputText(this, Strings::AddCheckTitle, Strings::AddCheckText, &text) || text.isEmpty())
        return;
    for (int i = 0; i < ui->UrlList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->UrlList->topLevelItem(i);
        // Matches the name column only, ignoring case, and only ever adds checks; rows that don't
        // match keep their state.
        if (item->text(NameColumn).contains(text, Qt::CaseInsensitive))
            item->setCheckState(NameColumn, Qt::Checked);
    }
}

void TfoAddUrls::actChooseExtensionExecute()
{
    QStringList extensions;
    QSet<QString> seen;
    // Each extension is listed once, ignoring letter case, under the spelling of its first row.
    // Example: a.JPG then b.jpg lists only .JPG.
    for (int i = 0; i < ui->UrlList->topLevelItemCount(); ++i) {
        const QString extension = NameExtension(ui->UrlList->topLevelItem(i)->text(NameColumn));
        if (!seen.contains(extension.toLower())) {
            seen.insert(extension.toLower());
            extensions.append(extension);
        }
    }
    // Every extension starts ticked in the chooser, so pressing OK without changes checks all
    // rows.
    TfoChooseExtensions dialog(extensions, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QSet<QString> checked;
    for (const QString &extension : dialog.Checked())
        checked.insert(extension.toLower());
    // Every row is set, not only newly ticked ones: a row whose extension was unticked becomes
    // unchecked even if it was checked before.
    for (int i = 0; i < ui->UrlList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->UrlList->topLevelItem(i);
        const bool on = checked.contains(NameExtension(item->text(NameColumn)).toLower());
        item->setCheckState(NameColumn, on ? Qt::Checked : Qt::Unchecked);
    }
}

void TfoAddUrls::actHelpExecute()
{
    // Without a running Sucker, F1 does nothing.
    if (Sucker)
        Sucker->ExecAgent(QStringLiteral("Main_AddUrls"), this);
}

// --- Adding ------------------------------------------------------------------------

void TfoAddUrls::OkButtonClick()
{
    // Confirmation use skips all adding, so neither Sucker nor m_adding matters here.
    if (m_confirmOnly) {
        accept();
        return;
    }
    // m_adding blocks a second pass started by a click that arrives during processEvents or an add
    // prompt. OK is also disabled below for the same reason.
    if (m_adding || !Sucker)
        return;
    const QStringList urls = CheckedUrls();
    // The user must confirm batches of ConfirmCount or more. Example: 100 checked rows ask first,
    // 99 do not. Declining leaves the window open and unchanged.
    if (urls.size() >= ConfirmCount
        && !Sucker->Windows->ask(Strings::formatText(Strings::ConfAdd, {QString::number(urls.size())})))
        return;

    m_adding = true;
    ui->OkButton->setEnabled(false);
    // Unticking Use Referer clears the stored page for good, so Referer() reads empty afterwards.
    if (!m_useReferer->isChecked())
        m_referer.clear();
    // The referer and the controller are copied to locals because the window may be deleted while
    // the loop runs, and both are still needed afterwards.
    const QString referer = m_referer;
    QPointer<TfoAddUrls> self(this);
    TSucker *controller = Sucker;
    {
        // Start passes asked for while the rows are added wait for the end.
        TSucker::Batch batch(controller);
        std::unique_ptr<TfoProgress> progress;
        // Progress shows only above ProgressCount. Example: 21 addresses show it, 20 do not. The
        // unique_ptr closes it when the batch scope ends.
        if (urls.size() > ProgressCount) {
            progress = std::make_unique<TfoProgress>();
            progress->setWindowTitle(Strings::AddProgress);
            progress->ProgressBar1()->setRange(0, int(urls.size()));
            progress->show();
            progress->raise();
        }
        // One record serves every address, so whatever the prompt leaves in it, Cancel included,
        // carries over to the next address. Priority and the auto flags come from options.
        TDownloadOptions record;
        record.Remember = 0;
        record.Count = 2;
        record.Priority = quint8(controller->Options->GetInt(optDownloadPriority));
        record.AutoStart = controller->Options->GetBool(optDownAutoStart);
        record.AutoExecute = controller->Options->GetBool(optDownAutoExecute);
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (int i = 0; i < urls.size(); ++i) {
            // Any exception is logged and ends the adding. Addresses added before it stay added,
            // and the batch still ends when the scope closes.
            try {
                controller->AddDownloadPrompt(urls.at(i), referer, &record, {});
            } catch (const std::exception &error) {
                controller->Log(QStringLiteral("Add URLs stopped: ") + QString::fromLocal8Bit(error.what()));
                break;
            } catch (...) {
                controller->Log(QStringLiteral("Add URLs stopped by an error"));
                break;
            }
            // The window may go while an add dialog runs: the batch still
            // ends properly, and nothing of the window is touched.
            if (record.Cancel || !self)
                break;
            if (progress)
                progress->ProgressBar1()->setValue(i + 1);
            if (sinceEvents.elapsed() >= EventsEveryMs) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
                if (!self)
                    break;
            }
        }
    }
    // Runs after the batch scope has closed, so starting waits until every address is in. It runs
    // even when the window is gone or adding stopped early.
    controller->StartDownloads();
    // Members are touched only if the window survived the loop.
    if (self) {
        m_adding = false;
        close();
    }
}

// --- Layout ---------------------------------------------------------------------------

QString TfoAddUrls::LayoutText() const
{
    // Entries go in logical column order, each holding that column's current visual position and
    // width. Example: default order and widths give 0=120,1=75,2=210.
    const QHeaderView *header = ui->UrlList->header();
    QStringList pairs;
    for (int i = 0; i < header->count(); ++i)
        pairs.append(QString::number(header->visualIndex(i)) + QLatin1Char('=') + QString::number(header->sectionSize(i)));
    return pairs.join(QLatin1Char(','));
}

void TfoAddUrls::ApplyLayout(const QString &text)
{
    QHeaderView *header = ui->UrlList->header();
    const QStringList pairs = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<QPair<int, int>> read;  // position, width per column
    // Pairs beyond the column count are ignored, and a text with fewer pairs sets only the first
    // columns.
    for (int i = 0; i < pairs.size() && i < header->count(); ++i) {
        const QStringList parts = pairs.at(i).split(QLatin1Char('='));
        bool positionOk = false;
        bool widthOk = false;
        // A missing part reads as empty and fails toInt, which rejects the whole text.
        const int position = parts.value(0).trimmed().toInt(&positionOk);
        const int width = parts.value(1).trimmed().toInt(&widthOk);
        // A broken text is ignored whole rather than half applied.
        if (parts.size() != 2 || !positionOk || !widthOk || position < 0 || position >= header->count() || width < 0
            || width > 10000)
            return;
        read.append({position, width});
    }
    // All widths are set first; moving sections afterwards does not change them.
    for (int column = 0; column < read.size(); ++column)
        header->resizeSection(column, read.at(column).second);
    // Placed in order of their target positions so each move is final.
    QList<int> columns;
    for (int column = 0; column < read.size(); ++column)
        columns.append(column);
    std::sort(columns.begin(), columns.end(), [&read](int a, int b) { return read.at(a).first < read.at(b).first; });
    // Example: 2=120,0=75,1=210 moves column 1 to position 0, then column 2 to position 1, after
    // which column 0 is already at 2.
    for (int column : columns)
        header->moveSection(header->visualIndex(column), read.at(column).first);
}

void TfoAddUrls::loadLayout()
{
    // Without options, the list keeps the widths set in the constructor and the window keeps its
    // designed size.
    if (!Sucker || !Sucker->Options)
        return;
    if (const XmlElement *columns = Sucker->Options->GetColumns()) {
        if (const XmlElement *layout = columns->child(QStringLiteral("AddUrls")))
            ApplyLayout(layout->value());
    }
    // Stored sizes are held within 450 to 10000 wide and 300 to 10000 high. Example: a stored
    // width of 200 opens at 450.
    const int width = int(std::clamp<qint64>(Sucker->Options->GetInt(optAddUrlsWidth), 450, 10000));
    const int height = int(std::clamp<qint64>(Sucker->Options->GetInt(optAddUrlsHeight), 300, 10000));
    resize(width, height);
}

void TfoAddUrls::saveLayout()
{
    if (!Sucker || !Sucker->Options)
        return;
    if (XmlElement *columns = Sucker->Options->GetColumns()) {
        // The old entry is removed first, so only one AddUrls entry remains after each save.
        if (XmlElement *old = columns->child(QStringLiteral("AddUrls")))
            columns->removeChild(old);
        columns->addChild(QStringLiteral("AddUrls"), LayoutText());
    }
    Sucker->Options->SetInt(optAddUrlsWidth, width());
    Sucker->Options->SetInt(optAddUrlsHeight, height());
}

void TfoAddUrls::hideEvent(QHideEvent *event)
{
    // Only hides started by the program, such as close(), store the layout. Hides that come from
    // the window system, like minimizing, do not.
    if (!event->spontaneous())
        saveLayout();
    TSForm::hideEvent(event);
}

// --- TfoChooseExtensions --------------------------------------------------------------

TfoChooseExtensions::TfoChooseExtensions(const QStringList &extensions, QWidget *parent)
    : TSForm(parent)
{
    setObjectName(QStringLiteral("foChooseExtensions"));
    setWindowTitle(tr("Choose Extensions"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ExtList"));
    // Each extension becomes one row, ticked to start.
    for (const QString &extension : extensions) {
        auto *item = new QListWidgetItem(extension, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // OK and Cancel reach accept and reject through the button box's roles.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(220, 260);
    // The dialog is centered on the parent's frame when there is a parent; otherwise Qt places it.
    if (parent) {
        QRect frame(QPoint(), size());
        frame.moveCenter(parent->frameGeometry().center());
        move(frame.topLeft());
    }
}

QStringList TfoChooseExtensions::Checked() const
{
    QStringList checked;
    // Returns the texts of the ticked rows in list order, with their spelling as given.
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            checked.append(m_list->item(i)->text());
    }
    return checked;
}
