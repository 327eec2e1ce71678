/*
 * Shows and edits one project's properties in a window that deletes itself when closed. Open
 * windows are registered in a static hash by project Id, so asking again raises the same window.
 * FormCreate builds the pages and connections, and SetProject fills them. SetProject then records
 * each control's value in a dynamic property, and OkButtonClick writes back only the controls
 * whose value differs from that record. The Downloaded, Queue, E-mails and Links pages fill their
 * lists by searching, newest item first, up to MaxRows rows. Their rows can be opened in the
 * browser or mail program, or exported.
 */
#include "ui/forms/projectproperties.h"

#include "base/commatext.h"
#include "base/datecodec.h"
#include "core/engine/hemail.h"
#include "core/engine/history.h"
#include "core/engine/hnewslinks.h"
#include "core/engine/pnntp.h"
#include "core/engine/project.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/joblimits.h"

#include "ui_joblimits.h"
#include "ui_projectproperties.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringMatcher>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>


namespace {

// The open windows, by project Id.
QHash<qint32, QPointer<TfoProjectProperties>> &openWindows()
{
    // A function-local static, so the hash is built on first use. The QPointer entries read null
    // once their window is destroyed.
    static QHash<qint32, QPointer<TfoProjectProperties>> windows;
    return windows;
}

// The name of the dynamic property that remember writes and changed reads, holding each control's
// value as filled.
constexpr const char *FilledProperty = "filledValue";
// A day count at or below this is an unset date.
constexpr double UnsetDays = 10;

// Only check boxes, date edits, spin boxes and line edits give a value. Any other widget gives an
// invalid QVariant, so it never counts as changed against its own remembered value.
QVariant controlValue(const QWidget *control)
{
    if (auto *check = qobject_cast<const QCheckBox *>(control))
        return check->isChecked();
    if (auto *date = qobject_cast<const QDateEdit *>(control))
        return date->date();
    if (auto *spin = qobject_cast<const QSpinBox *>(control))
        return spin->value();
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return QVariant();
}

QString sizeText(qint64 size)
{
    // Without a controller the plain byte count is shown, such as "1500".
    return Sucker ? Sucker->FormatSize(size) : QString::number(size);
}

void showMessage(const QString &text)
{
    // Without a controller or its window services the message is dropped.
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(text);
}

} // namespace

TfoProjectProperties::TfoProjectProperties(QWidget *parent)
    : TSForm(parent, Qt::Window)
    , ui(std::make_unique<Ui::TfoProjectProperties>())
{
    // The form is built before the window is centered, so the centering uses the laid-out size.
    FormCreate();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Every way out (OK, Cancel, the window's close) ends here.
    connect(this, &QDialog::finished, this, [this] {
        // The window is unregistered first, so Find no longer returns it, and is deleted after the
        // event in progress. The window owns itself: nothing else deletes it.
        openWindows().remove(m_projectId);
        deleteLater();
    });
}

TfoProjectProperties::~TfoProjectProperties()
{
    auto &windows = openWindows();
    auto it = windows.find(m_projectId);
    // The entry is erased only when it is null or still this window, so a newer window registered
    // under the same Id is kept.
    if (it != windows.end() && (it->isNull() || it->data() == this))
        windows.erase(it);
}

TfoProjectProperties *TfoProjectProperties::ShowProperties(TSProject *project, QWidget *parent)
{
    if (!project)
        return nullptr;
    // An open window for the same project is reused and only raised. A new one is filled before it
    // is registered and shown.
    TfoProjectProperties *window = Find(project);
    if (!window) {
        window = new TfoProjectProperties(parent);
        window->SetProject(project);
        openWindows().insert(project->Id, window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

TfoProjectProperties *TfoProjectProperties::Find(const TSProject *project)
{
    if (!project)
        return nullptr;
    TfoProjectProperties *window = openWindows().value(project->Id);
    // The Id must match and so must the project object, so a different project that reuses an Id
    // is not given this window.
    return window && window->m_project == project ? window : nullptr;
}

void TfoProjectProperties::ProjectRemoved(TSProject *project)
{
    // reject closes without writing, and the finished handler then unregisters and deletes the
    // window.
    if (TfoProjectProperties *window = Find(project))
        window->reject();
}

// --- Building --------------------------------------------------------------------

namespace {

// The menu tree's caption of each page, by its index in Pages.
const QString &nodeCaption(int page)
{
    // Page indexes 0..7 pick the caption. The order must follow the stacked widget's pages, and
    // page must stay within 0..7.
    static const QString *const captions[] = {&Strings::PropGeneral, &Strings::PropFilters, &Strings::PropOptions,
                                              &Strings::PropDownloaded, &Strings::PropQueue, &Strings::PropEmails,
                                              &Strings::PropLinks,    &Strings::PropFailed};
    return *captions[page];
}

} // namespace

void TfoProjectProperties::addNode(int page)
{
    auto *node = new QTreeWidgetItem(ui->MenuView, {nodeCaption(page)});
    // The node stores the page widget, not its index, so switching and re-captioning find the page
    // by widget.
    node->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(ui->Pages->widget(page)));
}

void TfoProjectProperties::changeEvent(QEvent *event)
{
    TSForm::changeEvent(event);
    // The tree's captions are program messages, which follow the language.
    if (event->type() != QEvent::LanguageChange)
        return;
    for (int i = 0; i < ui->MenuView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = ui->MenuView->topLevelItem(i);
        // The page index is looked up again from the stored widget. A node whose widget is not in
        // the stack keeps its text.
        const int page = ui->Pages->indexOf(qobject_cast<QWidget *>(node->data(0, Qt::UserRole).value<QObject *>()));
        if (page >= 0)
            node->setText(0, nodeCaption(page));
    }
    // The count text is built from a translated message, so it is rebuilt after a language change.
    showFailedCount();
}

void TfoProjectProperties::showFailedCount()
{
    ui->FailedText->setText(Strings::fillPlaceholder(Strings::PropFailedText, u"%count%", QString::number(m_failedCount)));
}

void TfoProjectProperties::fillFailures(const TSProject *project)
{
    // Without an end dialog this is where the user finds what failed and why.
    ui->FailedList->clear();
    // Updates are held off while the rows are added, so the list repaints once.
    ui->FailedList->setUpdatesEnabled(false);
    for (const TSProject::FailedFile &failed : project->FailedFiles()) {
        // A failure without a reason shows the program's no-reason text, in the row and in its
        // tooltip.
        const QString reason = failed.Reason.isEmpty() ? Strings::PrjFailedNoReason : failed.Reason;
        auto *row = new QTreeWidgetItem(ui->FailedList, {failed.Url, reason});
        row->setToolTip(0, failed.Url);
        row->setToolTip(1, reason);
    }
    ui->FailedList->setUpdatesEnabled(true);
    // Selecting the first row fills the details label below the list. With no rows topLevelItem
    // gives null and nothing is selected.
    ui->FailedList->setCurrentItem(ui->FailedList->topLevelItem(0));
    // The count goes on past the rows a project keeps.
    m_failedCount = project->FailedCount();
    showFailedCount();
}

void TfoProjectProperties::ShowFailedPage()
{
    for (int i = 0; i < ui->MenuView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = ui->MenuView->topLevelItem(i);
        // Page 7 has a node only when the project had failures at filling time. Without one
        // nothing changes.
        if (node->data(0, Qt::UserRole).value<QObject *>() == ui->Pages->widget(7))
            ui->MenuView->setCurrentItem(node);
    }
}

void TfoProjectProperties::FormCreate()
{
    // setupUi runs first: every connection below uses the controls it creates.
    ui->setupUi(this);
    connect(ui->MenuView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        // MenuViewChange
        if (node)
            ui->Pages->setCurrentWidget(qobject_cast<QWidget *>(node->data(0, Qt::UserRole).value<QObject *>()));
    });

    // Filters: the wizard's limits, with this window's ranges.
    ui->Limits->layout()->setContentsMargins(0, 0, 0, 0);
    Ui::TJobLimits &limits = *ui->Limits->ui;
    // The size values are in kilobytes, since OkButtonClick multiplies them by 1024, so a range of
    // 1..10,000,000 KB is allowed.
    limits.MinSizeValue->setRange(1, 10000000);
    limits.MaxSizeValue->setRange(1, 10000000);
    limits.TotalValue->setRange(1, 10000000);
    limits.TotalValue->setValue(100000);
    // Both dates start at today, so ticking a date limit with nothing stored offers today's date.
    limits.AfterDate->setDate(QDate::currentDate());
    limits.BeforeDate->setDate(QDate::currentDate());

    // Options
    connect(ui->WaitCheck, &QCheckBox::toggled, this, [this](bool on) {
        // Wait is enabled only for web projects, so its value stays disabled while the check is
        // disabled, even when ticked.
        ui->WaitValue->setEnabled(on && ui->WaitCheck->isEnabled());
        ui->WaitText->setEnabled(ui->WaitCheck->isEnabled());
    });

    // The four searchable lists: a double click opens the row.
    for (QTreeWidget *list : {ui->DownList, ui->QueueList, ui->EmailList, ui->LinkList}) {
        // The row's first column is opened through OpenRowText, which accepts only web, ftp and
        // mail addresses.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem *item) {
            // QueueListDblClick
            if (item)
                OpenRowText(item->text(0));
        });
    }
    ui->DownList->header()->resizeSection(0, 280);
    ui->FailedList->header()->resizeSection(0, 240);
    // A long address or reason is cut in the list: the selected row's are
    // shown whole below it.
    connect(ui->FailedList, &QTreeWidget::currentItemChanged, this, [this](const QTreeWidgetItem *row) {
        ui->FailedDetails->setText(row ? row->text(0) + QStringLiteral("\n") + row->text(1) : QString());
    });
    // The Downloaded details follow the selection, and they clear when nothing is selected.
    connect(ui->DownList, &QTreeWidget::itemSelectionChanged, this, &TfoProjectProperties::DownListChange);
    // Delete is enabled only while at least one queue row is selected.
    connect(ui->QueueList, &QTreeWidget::itemSelectionChanged, this,
            [this] { ui->DeleteQButton->setEnabled(!ui->QueueList->selectedItems().isEmpty()); });
    connect(ui->DeleteQButton, &QPushButton::clicked, this, &TfoProjectProperties::DeleteQButtonClick);

    // One menu serves both export buttons. exportList decides from the current page which list is
    // exported.
    ExportMenu = new QMenu(this);
    ExportMenu->setObjectName(QStringLiteral("ExportMenu"));
    QAction *selection = ExportMenu->addAction(QStringLiteral("&Selection..."));
    selection->setObjectName(QStringLiteral("Selection1"));
    connect(selection, &QAction::triggered, this, &TfoProjectProperties::Selection1Click);
    QAction *complete = ExportMenu->addAction(QStringLiteral("&Complete List..."));
    complete->setObjectName(QStringLiteral("CompleteList1"));
    connect(complete, &QAction::triggered, this, &TfoProjectProperties::CompleteList1Click);
    for (QPushButton *button : {ui->ExportEButton, ui->ExportLButton}) {
        connect(button, &QPushButton::clicked, this, [this, button] {
            // ExportLButtonClick: the menu drops down below the button.
            ExportMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
    }

    connect(ui->SearchDownButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchDownButtonClick);
    connect(ui->SearchQButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchQButtonClick);
    connect(ui->SearchEButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchEButtonClick);
    connect(ui->SearchLButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchLButtonClick);
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoProjectProperties::OkButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TfoProjectProperties::CancelButtonClick);

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // Added to the window, so F1 works whichever child has the focus.
    addAction(help);
    connect(help, &QAction::triggered, this, &TfoProjectProperties::actHelpExecute);
}

// --- Filling and writing back ------------------------------------------------------

void TfoProjectProperties::remember(std::initializer_list<QWidget *> controls)
{
    // Must run after the controls are filled, since the values stored here are the baseline
    // changed compares against.
    for (QWidget *control : controls)
        control->setProperty(FilledProperty, controlValue(control));
}

bool TfoProjectProperties::changed(std::initializer_list<QWidget *> controls) const
{
    for (const QWidget *control : controls) {
        // QVariant comparison: a control never passed to remember has an invalid property, which
        // differs from any real value, so it always counts as changed.
        if (control->property(FilledProperty) != controlValue(control))
            return true;
    }
    return false;
}

void TfoProjectProperties::SetProject(TSProject *project)
{
    Ui::TJobLimits &limits = *ui->Limits->ui;
    m_project = project;
    // The Id is kept apart from the project pointer, so the window can still unregister itself
    // after the project is gone.
    m_projectId = project ? project->Id : 0;
    if (!project)
        return;
    // The project may go while the window is open; the window then closes
    // and writes nothing.
    connect(project, &QObject::destroyed, this, [this] { reject(); });

    const QString kind = project->TypeName();
    const bool web = kind == QLatin1String("Web");
    // Only Web and Ftp projects get the Downloaded and Queue pages.
    const bool listed = web || kind == QLatin1String("Ftp");
    const bool news = kind == QLatin1String("Nntp");

    // Nodes are added in page order. Pages 5 and 6 need their handler, and page 7 needs at least
    // one failure.
    ui->MenuView->clear();
    addNode(0);
    addNode(1);
    addNode(2);
    if (listed) {
        addNode(3);
        addNode(4);
    }
    if (project->FindHandler(QStringLiteral("TSHEmail")))
        addNode(5);
    if (project->FindHandler(QStringLiteral("TSHNewsLinks")))
        addNode(6);
    if (project->FailedCount() > 0) {
        addNode(7);
        fillFailures(project);
    }
    for (QWidget *control :
         std::initializer_list<QWidget *>{ui->LoginEdit, ui->PasswordEdit, ui->AcceptEdit, ui->RefuseEdit})
        control->setEnabled(!news);

    ui->NameEdit->setText(project->Name);
    ui->CurrentFilesEdit->setText(QString::number(project->CurrentFiles));
    ui->CurrentSizeEdit->setText(sizeText(project->CurrentSize));
    ui->PathEdit->setText(project->SavePath);

    // Only the first start point is shown. Without one the whole start group is hidden.
    TStartPoint *start = project->StartPoints->Count() > 0 ? project->StartPoints->GetItem(0) : nullptr;
    ui->StartGroup->setVisible(start != nullptr);
    if (start) {
        ui->StartUrl->setText(start->Address);
        auto *webStart = dynamic_cast<TWStartPoint *>(start);
        auto *ftpStart = dynamic_cast<TFStartPoint *>(start);
        auto *form = static_cast<QFormLayout *>(ui->StartGroup->layout());
        for (QWidget *control :
             std::initializer_list<QWidget *>{ui->LevelInValue, ui->LevelOutValue, ui->MaskEdit, ui->ExpertCheck})
            form->setRowVisible(control, webStart != nullptr);
        form->setRowVisible(ui->LevelValue, webStart || ftpStart);
        if (webStart) {
            ui->LevelValue->setValue(webStart->Level);
            ui->LevelInValue->setValue(webStart->LevelIn);
            ui->LevelOutValue->setValue(webStart->LevelOut);
            ui->MaskEdit->setText(webStart->Mask);
            ui->ExpertCheck->setChecked(webStart->Expert);
        } else if (ftpStart) {
            ui->LevelValue->setValue(ftpStart->Level);
        }
    }

    // A MaxFiles of 0 means no limit. The check is cleared and the value keeps its default.
    limits.FilesCheck->setChecked(project->MaxFiles != 0);
    if (project->MaxFiles != 0)
        limits.FilesValue->setValue(project->MaxFiles);
    // Dates are stored as day counts. Only counts above UnsetDays are shown as set dates.
    limits.AfterCheck->setChecked(project->MinDate > UnsetDays);
    if (project->MinDate > UnsetDays)
        limits.AfterDate->setDate(DateCodec::fromDays(project->MinDate).date());
    limits.BeforeCheck->setChecked(project->MaxDate > UnsetDays);
    if (project->MaxDate > UnsetDays)
        limits.BeforeDate->setDate(DateCodec::fromDays(project->MaxDate).date());
    const auto showSize = [](QCheckBox *check, QSpinBox *value, qint64 bytes) {
        check->setChecked(bytes != 0);
        if (bytes != 0)
            value->setValue(int(std::clamp<qint64>(bytes / 1024, value->minimum(), value->maximum())));
    };
    showSize(limits.MinSizeCheck, limits.MinSizeValue, project->MinFileSize);
    showSize(limits.MaxSizeCheck, limits.MaxSizeValue, project->MaxFileSize);
    showSize(limits.TotalCheck, limits.TotalValue, project->MaxSize);

    ui->LoginEdit->setText(project->Username);
    ui->PasswordEdit->setText(project->Password);
    ui->AcceptEdit->setText(CommaText::join(project->AcceptFormats));
    ui->RefuseEdit->setText(CommaText::join(project->DenyFormats));

    if (auto *webProject = qobject_cast<TPWeb *>(project)) {
        ui->ConfirmCheck->setEnabled(true);
        ui->ConfirmCheck->setChecked(webProject->Confirm);
        ui->RandomProxyCheck->setEnabled(true);
        ui->RandomProxyCheck->setChecked(webProject->RandomProxy);
        ui->WaitCheck->setEnabled(true);
        ui->WaitCheck->setChecked(webProject->Wait > 0);
        if (webProject->Wait > 0)
            ui->WaitValue->setValue(webProject->Wait);
        // Set directly, because setChecked emits toggled only when the state actually changes.
        ui->WaitValue->setEnabled(ui->WaitCheck->isChecked());
        ui->WaitText->setEnabled(true);
    } else if (auto *newsProject = qobject_cast<TPNntp *>(project)) {
        ui->CyclicCheck->setEnabled(true);
        ui->CyclicCheck->setChecked(newsProject->Cyclic);
    }

    // The baseline is taken after every control is filled, so values set while filling do not
    // count as user changes.
    remember({ui->LevelValue,    ui->LevelInValue,    ui->LevelOutValue,    ui->MaskEdit,        ui->ExpertCheck,
              limits.FilesCheck, limits.FilesValue,   limits.AfterCheck,    limits.AfterDate,    limits.BeforeCheck,
              limits.BeforeDate, limits.MinSizeCheck, limits.MinSizeValue,  limits.MaxSizeCheck, limits.MaxSizeValue,
              limits.TotalCheck, limits.TotalValue,   ui->LoginEdit,        ui->PasswordEdit,    ui->AcceptEdit,
              ui->RefuseEdit,    ui->ConfirmCheck,    ui->RandomProxyCheck, ui->WaitCheck,       ui->WaitValue,
              ui->CyclicCheck});
    // Selecting the first node shows the General page through the MenuView connection.
    ui->MenuView->setCurrentItem(ui->MenuView->topLevelItem(0));
}

void TfoProjectProperties::OkButtonClick()
{
    Ui::TJobLimits &limits = *ui->Limits->ui;
    TSProject *project = m_project;
    // The project was destroyed while the window was open, so nothing is written.
    if (!project) {
        reject();
        return;
    }
    // Only what the user changed is written: a value the window could not
    // show exactly (1500 bytes shows as 1 KB) stays as it was.
    TStartPoint *start = project->StartPoints->Count() > 0 ? project->StartPoints->GetItem(0) : nullptr;
    if (auto *webStart = dynamic_cast<TWStartPoint *>(start)) {
        if (changed({ui->LevelValue}))
            webStart->Level = ui->LevelValue->value();
        if (changed({ui->LevelInValue}))
            webStart->LevelIn = ui->LevelInValue->value();
        if (changed({ui->LevelOutValue}))
            webStart->LevelOut = ui->LevelOutValue->value();
        if (changed({ui->MaskEdit}))
            webStart->Mask = ui->MaskEdit->text();
        if (changed({ui->ExpertCheck}))
            webStart->Expert = ui->ExpertCheck->isChecked();
    } else if (auto *ftpStart = dynamic_cast<TFStartPoint *>(start)) {
        if (changed({ui->LevelValue}))
            ftpStart->Level = ui->LevelValue->value();
    }

    // Check and value are compared as a pair. Unticking writes 0, meaning no limit.
    if (changed({limits.FilesCheck, limits.FilesValue}))
        project->MaxFiles = limits.FilesCheck->isChecked() ? limits.FilesValue->value() : 0;
    const auto writeDate = [this](QCheckBox *check, QDateEdit *date, TDateTime &field) {
        if (changed({check, date}))
            field = check->isChecked() ? DateCodec::toDays(QDateTime(date->date(), QTime(0, 0))) : 0;
    };
    writeDate(limits.AfterCheck, limits.AfterDate, project->MinDate);
    writeDate(limits.BeforeCheck, limits.BeforeDate, project->MaxDate);
    const auto writeSize = [this](QCheckBox *check, QSpinBox *value, qint64 &field) {
        if (changed({check, value}))
            field = check->isChecked() ? qint64(value->value()) * 1024 : 0;
    };
    writeSize(limits.MinSizeCheck, limits.MinSizeValue, project->MinFileSize);
    writeSize(limits.MaxSizeCheck, limits.MaxSizeValue, project->MaxFileSize);
    writeSize(limits.TotalCheck, limits.TotalValue, project->MaxSize);

    if (changed({ui->LoginEdit}))
        project->Username = ui->LoginEdit->text();
    if (changed({ui->PasswordEdit}))
        project->Password = ui->PasswordEdit->text();
    // As typed, letter case kept.
    if (changed({ui->AcceptEdit}))
        project->AcceptFormats = CommaText::split(ui->AcceptEdit->text());
    if (changed({ui->RefuseEdit}))
        project->DenyFormats = CommaText::split(ui->RefuseEdit->text());

    if (auto *webProject = qobject_cast<TPWeb *>(project)) {
        if (changed({ui->ConfirmCheck}))
            webProject->Confirm = ui->ConfirmCheck->isChecked();
        if (changed({ui->WaitCheck, ui->WaitValue}))
            webProject->Wait = ui->WaitCheck->isChecked() ? ui->WaitValue->value() : 0;
        if (changed({ui->RandomProxyCheck}))
            webProject->RandomProxy = ui->RandomProxyCheck->isChecked();
    } else if (auto *newsProject = qobject_cast<TPNntp *>(project)) {
        if (changed({ui->CyclicCheck}))
            newsProject->Cyclic = ui->CyclicCheck->isChecked();
    }
    // accept ends the dialog, and finished then unregisters and deletes the window.
    accept();
}

void TfoProjectProperties::CancelButtonClick()
{
    reject();
}

// --- Searches ----------------------------------------------------------------------

void TfoProjectProperties::search(QPushButton *button, QLineEdit *text, QTreeWidget *list, int count,
                                  const std::function<QString(int)> &itemText,
                                  const std::function<void(QTreeWidget *, int)> &addRow)
{
    // The button is off while the list is rebuilt.
    button->setEnabled(false);
    list->clear();
    const QString filter = text->text().trimmed();
    // Every item may be looked at: the pattern is prepared once.
    const QStringMatcher matcher(filter, Qt::CaseInsensitive);
    list->setUpdatesEnabled(false);
    int rows = 0;
    // The walk goes from the last item back to the first, so the newest items come first. An empty
    // filter matches every item.
    int index = count - 1;
    for (; index >= 0 && rows < MaxRows; --index) {
        // A case-insensitive substring match against the item's text.
        if (!filter.isEmpty() && matcher.indexIn(itemText(index)) < 0)
            continue;
        addRow(list, index);
        ++rows;
    }
    list->setUpdatesEnabled(true);
    // An index still at or above 0 means the walk stopped at MaxRows with items not yet looked at,
    // so the user is told the list was cut.
    if (index >= 0)
        showMessage(Strings::PropLimitItems);
    button->setEnabled(true);
    // No matching row at all gets its own message.
    if (rows == 0)
        showMessage(Strings::PropLimitNoItem);
}

void TfoProjectProperties::SearchDownButtonClick()
{
    if (!m_project)
        return;
    const TSHistory *history = m_project->History.get();
    search(ui->SearchDownButton, ui->SearchDownText, ui->DownList, history->Count(),
           [history](int i) { return history->GetItem(i)->Url; },
           [history](QTreeWidget *list, int i) {
               const TSHistoryItem *item = history->GetItem(i);
               auto *row = new QTreeWidgetItem(list, {item->Url, sizeText(item->Size)});
               // The history index is stored with the row, so DownListChange can find the item
               // again without a search.
               row->setData(0, Qt::UserRole, i);
           });
    // The first row is selected and the details refreshed. With no rows the details clear.
    if (ui->DownList->topLevelItemCount() > 0)
        ui->DownList->setCurrentItem(ui->DownList->topLevelItem(0));
    DownListChange();
}

void TfoProjectProperties::DownListChange()
{
    const QTreeWidgetItem *row = ui->DownList->currentItem();
    // The row keeps its item's place and address; when the history changed
    // meanwhile the address finds it, and an item gone shows nothing.
    const TSHistoryItem *item = nullptr;
    // The details are filled only for a selected current row, so clearing the selection empties
    // them.
    if (row && row->isSelected() && m_project) {
        item = m_project->History->GetItem(row->data(0, Qt::UserRole).toInt());
        if (!item || item->Url != row->text(0))
            item = m_project->History->FindByUrl(row->text(0));
    }
    ui->DownUrl->setText(item ? item->Url : QString());
    ui->DownFilename->setText(item ? item->Filename : QString());
    ui->DownSize->setText(item ? sizeText(item->Size) + QStringLiteral(" (") + QString::number(item->Size)
                                 + QLatin1Char(')')
                           : QString());
    // The date uses the system locale's short format.
    ui->DownDate->setText(item ? QLocale::system().toString(item->Date, QLocale::ShortFormat) : QString());
}

void TfoProjectProperties::SearchQButtonClick()
{
    if (!m_project)
        return;
    const TSQueue *queue = m_project->Queue.get();
    search(ui->SearchQButton, ui->SearchQText, ui->QueueList, queue->Count(),
           [queue](int i) { return queue->GetItem(i)->Url; },
           [queue](QTreeWidget *list, int i) { new QTreeWidgetItem(list, {queue->GetItem(i)->Url}); });
    // The rebuilt list has no selection, so Delete is disabled again.
    ui->DeleteQButton->setEnabled(!ui->QueueList->selectedItems().isEmpty());
}

void TfoProjectProperties::SearchEButtonClick()
{
    // Looked up by handler name. A project without that handler makes the search do nothing.
    const auto *emails = m_project ? static_cast<TSHEmail *>(m_project->FindHandler(QStringLiteral("TSHEmail")))
                                   : nullptr;
    if (!emails)
        return;
    search(ui->SearchEButton, ui->SearchEText, ui->EmailList, emails->Count(),
           [emails](int i) { return emails->GetItem(i).Address; },
           [emails](QTreeWidget *list, int i) { new QTreeWidgetItem(list, {emails->GetItem(i).Address}); });
}

void TfoProjectProperties::SearchLButtonClick()
{
    const auto *links =
        m_project ? static_cast<TSHNewsLinks *>(m_project->FindHandler(QStringLiteral("TSHNewsLinks"))) : nullptr;
    if (!links)
        return;
    search(ui->SearchLButton, ui->SearchLText, ui->LinkList, links->Count(),
           [links](int i) { return links->GetItem(i).Text; },
           [links](QTreeWidget *list, int i) { new QTreeWidgetItem(list, {links->GetItem(i).Text}); });
}

void TfoProjectProperties::DeleteQButtonClick()
{
    if (!m_project)
        return;
    // The walk goes from the bottom up, so deleting a row does not shift the rows still to be
    // visited.
    for (int row = ui->QueueList->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem *item = ui->QueueList->topLevelItem(row);
        if (!item->isSelected())
            continue;
        // TotalFiles drops only when the queue really held the address. The row leaves the list
        // either way.
        if (m_project->Queue->Remove(item->text(0)))
            --m_project->TotalFiles;
        delete item;
    }
    ui->DeleteQButton->setEnabled(!ui->QueueList->selectedItems().isEmpty());
}

// --- Export, opening, keys ---------------------------------------------------------

void TfoProjectProperties::Selection1Click()
{
    exportList(true);
}

void TfoProjectProperties::CompleteList1Click()
{
    exportList(false);
}

void TfoProjectProperties::exportList(bool selection)
{
    if (!m_project)
        return;
    // Only pages 5 and 6 export. On any other page the menu does nothing.
    const bool emails = ui->Pages->currentWidget() == ui->Pages->widget(5);
    const bool links = ui->Pages->currentWidget() == ui->Pages->widget(6);
    if (!emails && !links)
        return;
    FileRequest request;
    request.Filters = {QStringLiteral("Text File (*.txt)"), QStringLiteral("Csv File (*.csv)"),
                       QStringLiteral("Xml File (*.xml)"), QStringLiteral("Html File (*.html)")};
    request.DefaultSuffix = QStringLiteral("txt");
    const QString file = Chooser::current().saveFile(this, request);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    QString error;
    bool written = false;
    if (emails) {
        if (const auto *handler = static_cast<TSHEmail *>(m_project->FindHandler(QStringLiteral("TSHEmail"))))
            written = selection ? handler->ExportFiltered(file, ui->SearchEText->text(), &error)
                                : handler->Export(file, &error);
    } else if (const auto *handler =
                   static_cast<TSHNewsLinks *>(m_project->FindHandler(QStringLiteral("TSHNewsLinks")))) {
        written = selection ? handler->ExportFiltered(file, ui->SearchLText->text(), &error)
                            : handler->Export(file, &error);
    }
    if (!written)
        showMessage(error.isEmpty() ? file : error);
}

bool TfoProjectProperties::OpenRowText(const QString &text)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression bareEmail(QStringLiteral("^[^@\\s/:]+@[^@\\s/:]+\\.[^@\\s/:]+$"));
    QUrl url;
    if (bareEmail.match(trimmed).hasMatch())
        url = QUrl(QStringLiteral("mailto:") + trimmed, QUrl::StrictMode);
    else
        url = QUrl(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                         || scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
    // Rows come from pages and news posts: a local path or another scheme
    // could run something, so it is refused.
    if (!url.isValid() || !allowed || (scheme != QLatin1String("mailto") && url.host().isEmpty()))
        return false;
    if (!Sucker)
        return false;
    // The fully encoded form is handed to the window services, and success means only that it was
    // passed on.
    Sucker->Windows->openDocument(url.toString(QUrl::FullyEncoded));
    return true;
}

void TfoProjectProperties::actEnterExecute()
{
    const std::pair<QLineEdit *, QPushButton *> searches[] = {
        {ui->SearchDownText, ui->SearchDownButton}, {ui->SearchQText, ui->SearchQButton},
        {ui->SearchEText, ui->SearchEButton},       {ui->SearchLText, ui->SearchLButton},
    };
    // Enter in a search box runs that box's search. Anywhere else it presses OK.
    for (const auto &[text, button] : searches) {
        if (text->hasFocus()) {
            button->click();
            return;
        }
    }
    ui->OkButton->click();
}

void TfoProjectProperties::actHelpExecute()
{
    // Without a controller F1 does nothing.
    if (Sucker)
        Sucker->ExecAgent(QStringLiteral("Main_ProjectProp"), this);
}

void TfoProjectProperties::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are handled here and never reach the base class, so the dialog's own
    // default-button handling does not run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        actEnterExecute();
        return;
    }
    TSForm::keyPressEvent(event);
}
