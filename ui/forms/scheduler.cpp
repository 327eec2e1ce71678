/*
 * Keeps the window's own copies of the stored scheduler tasks, one list entry per copy, and
 * mirrors the selected copy into the edit fields. RefreshFields copies a task into the fields with
 * m_filling set, so the change signals it sets off write nothing back, while FieldChanged copies
 * every field back into the selected task whenever the user edits one. AddTask and DeleteTask keep
 * m_tasks and the list rows aligned by index. accept rebuilds the settings' scheduler section from
 * the copies in list order. A guarded pointer holds the one open window, so ShowScheduler reuses
 * it.
 */
#include "ui/forms/scheduler.h"

#include "ui_scheduler.h"

#include "base/xmldocument.h"
#include "contract/plugindownload.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/services/scheduler.h"
#include "core/services/schedulertask.h"
#include "core/sucker.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

// QPointer turns null by itself once the window is deleted on closing, so ShowScheduler never
// hands out a freed window.
QPointer<TfoScheduler> foScheduler;

// The values must match the page order of ArgumentPages in the form: address, download, project,
// then the empty page as 3.
enum ArgumentPageIndex { UrlPageIndex = 0, DownloadPageIndex, ProjectPageIndex, EmptyPageIndex };

// The entry of a list equal to text ignoring letter case, after the empty
// first entry; -1 when there is none.
int findEntry(const QComboBox *box, const QString &text)
{
    // Starts at 1 because both boxes get an empty first entry; a task naming "backup" matches an
    // entry "Backup", and an empty name finds nothing.
    for (int i = 1; i < box->count(); ++i) {
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TfoScheduler::TfoScheduler(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoScheduler>())
{
    foScheduler = this;
    ui->setupUi(this);
    // Closing deletes the dialog, and with it, through the unique_ptrs, every task copy; unsaved
    // edits are lost.
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpPage(QStringLiteral("Main_Scheduler"));
    ui->FileBox->setMode(FileEdit::SaveFile);

    // Filling happens before any change signal is connected, so the items added here reach no
    // FieldChanged.
    LoadTasks();
    FillProjects();
    FillDownloads();

    // A mouse click moves the current row before it selects the entry, and
    // the keys select before they move it: the fields follow the selection.
    connect(ui->TasksList, &QListWidget::itemSelectionChanged, this, &TfoScheduler::TasksListClick);
    connect(ui->AddButton, &QPushButton::clicked, this, &TfoScheduler::AddTask);
    connect(ui->DeleteButton, &QPushButton::clicked, this, &TfoScheduler::DeleteTask);
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoScheduler::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    connect(ui->NameBox, &QLineEdit::textEdited, this, &TfoScheduler::FieldChanged);
    connect(ui->ActiveBox, &QCheckBox::toggled, this, &TfoScheduler::FieldChanged);
    connect(ui->DayBox, &QComboBox::currentIndexChanged, this, &TfoScheduler::FieldChanged);
    connect(ui->TimeBox, &QTimeEdit::timeChanged, this, &TfoScheduler::FieldChanged);
    // The time editor's inner line edit gets the filter so its mouse releases reach eventFilter.
    if (QLineEdit *timeText = ui->TimeBox->findChild<QLineEdit *>())
        timeText->installEventFilter(this);
    connect(ui->ActionBox, &QComboBox::currentIndexChanged, this, &TfoScheduler::ActionChanged);
    connect(ui->UrlBox, &QLineEdit::textEdited, this, &TfoScheduler::FieldChanged);
    connect(ui->FileBox, &FileEdit::textChanged, this, &TfoScheduler::FieldChanged);
    connect(ui->DownloadBox, &QComboBox::currentIndexChanged, this, &TfoScheduler::FieldChanged);
    connect(ui->ProjectBox, &QComboBox::currentIndexChanged, this, &TfoScheduler::FieldChanged);

    // No row is selected yet, so this disables the fields and shows the empty page.
    RefreshFields();
}

TfoScheduler::~TfoScheduler()
{
    if (foScheduler == this)
        foScheduler = nullptr;
}

TfoScheduler *TfoScheduler::ShowScheduler()
{
    TfoScheduler *window = foScheduler ? foScheduler.data() : new TfoScheduler();
    window->BringToFront();
    return window;
}

TfoScheduler *TfoScheduler::Current()
{
    return foScheduler;
}

int TfoScheduler::ArgumentPage(int action)
{
    switch (action) {
    case TScheduler::FetchUrlAction:
        return UrlPageIndex;
    case TScheduler::StartDownloadAction:
    case TScheduler::PauseDownloadAction:
        return DownloadPageIndex;
    case TScheduler::StartProjectAction:
    case TScheduler::StopProjectAction:
        return ProjectPageIndex;
    default:
        return EmptyPageIndex;
    }
}

const TSchedulerTask *TfoScheduler::Task(int index) const
{
    // An index outside 0 to TaskCount()-1 gives null rather than reaching at().
    return index >= 0 && index < TaskCount() ? m_tasks.at(size_t(index)).get() : nullptr;
}

int TfoScheduler::SelectedRow() const
{
    const QList<QListWidgetItem *> selected = ui->TasksList->selectedItems();
    // Zero or several selected entries count as no selection.
    if (selected.size() != 1)
        return -1;
    const int row = ui->TasksList->row(selected.first());
    return row < TaskCount() ? row : -1;
}

TSchedulerTask *TfoScheduler::SelectedTask() const
{
    const int row = SelectedRow();
    return row >= 0 ? m_tasks.at(size_t(row)).get() : nullptr;
}

void TfoScheduler::LoadTasks()
{
    if (!Sucker || !Sucker->Options)
        return;
    const XmlElement *section = Sucker->Options->GetScheduler();
    if (!section)
        return;
    const auto log = [](const QString &text) {
        if (Sucker)
            Sucker->Log(text);
    };
    // Each child element becomes one copy in document order, so list row i always shows
    // m_tasks[i].
    for (const XmlElement *element : section->children()) {
        auto task = std::make_unique<TSchedulerTask>();
        task->LoadFromXml(element, log);
        ui->TasksList->addItem(task->Name);
        m_tasks.push_back(std::move(task));
    }
}

void TfoScheduler::FillProjects()
{
    // The empty entry lets a task name no project.
    ui->ProjectBox->addItem(QString());
    if (!Sucker || !Sucker->Projects)
        return;
    for (int i = 0; i < Sucker->Projects->Count(); ++i) {
        if (const TSProject *project = Sucker->Projects->GetItem(i))
            ui->ProjectBox->addItem(project->Name);
    }
}

void TfoScheduler::FillDownloads()
{
    ui->DownloadBox->addItem(QString());
    if (!Sucker || !Sucker->Scheduler)
        return;
    for (TPluginDownload *download : Sucker->Scheduler->downloads()) {
        try {
            ui->DownloadBox->addItem(download->GetName());
        } catch (...) {
            // A plug-in that fails to name its download leaves it out.
        }
    }
}

void TfoScheduler::TasksListClick()
{
    // While an entry is taken out the list and the copies differ.
    if (!m_filling)
        RefreshFields();
}

bool TfoScheduler::eventFilter(QObject *watched, QEvent *event)
{
    // A click in the hour or the minutes leaves only a cursor there, and a
    // digit typed beside the two already shown makes no time: the click
    // selects the part clicked, which the digits then replace.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *text = qobject_cast<QLineEdit *>(watched);
        // Only when nothing is selected yet, so a selection dragged with the mouse stays.
        if (text && !text->hasSelectedText())
            QTimer::singleShot(0, ui->TimeBox, [box = ui->TimeBox] { box->setSelectedSection(box->currentSection()); });
    }
    return TSForm::eventFilter(watched, event);
}

void TfoScheduler::RefreshFields()
{
    // The setters below emit the connected signals; with m_filling set, FieldChanged and
    // ActionChanged return at once, so a task is not overwritten from fields only partly filled.
    m_filling = true;
    const TSchedulerTask *task = SelectedTask();
    const bool selected = task != nullptr;
    for (QWidget *field : {static_cast<QWidget *>(ui->NameBox), static_cast<QWidget *>(ui->ActiveBox),
                           static_cast<QWidget *>(ui->DayBox), static_cast<QWidget *>(ui->TimeBox),
                           static_cast<QWidget *>(ui->ActionBox), static_cast<QWidget *>(ui->ArgumentPages)})
        field->setEnabled(selected);
    ui->DeleteButton->setEnabled(selected);
    if (!selected) {
        ui->ArgumentPages->setCurrentIndex(EmptyPageIndex);
        m_filling = false;
        return;
    }
    ui->NameBox->setText(task->Name);
    ui->ActiveBox->setChecked(task->Active);
    ui->DayBox->setCurrentIndex(task->Day);
    ui->TimeBox->setTime(task->Time);
    ui->ActionBox->setCurrentIndex(task->Action);
    ui->UrlBox->setText(task->Url);
    ui->FileBox->setText(task->FileName);
    // A name no longer in the box gives -1 and a blank box; the next edit of any field then stores
    // an empty download name, since FieldChanged reads currentText.
    ui->DownloadBox->setCurrentIndex(findEntry(ui->DownloadBox, task->Download));
    ui->ProjectBox->setCurrentIndex(findEntry(ui->ProjectBox, task->Project));
    // Called directly because ActionChanged ignores the action box's signal while filling.
    ShowArgumentPage();
    m_filling = false;
}

void TfoScheduler::ShowArgumentPage()
{
    ui->ArgumentPages->setCurrentIndex(ArgumentPage(ui->ActionBox->currentIndex()));
}

void TfoScheduler::ActionChanged()
{
    if (m_filling)
        return;
    // The page changes first, then the new action is stored with the other fields.
    ShowArgumentPage();
    FieldChanged();
}

void TfoScheduler::FieldChanged()
{
    if (m_filling)
        return;
    TSchedulerTask *task = SelectedTask();
    // Edits with no single selection have no task to go to.
    if (!task)
        return;
    task->Name = ui->NameBox->text();
    task->Active = ui->ActiveBox->isChecked();
    task->Day = ui->DayBox->currentIndex();
    task->Time = ui->TimeBox->time();
    task->Action = ui->ActionBox->currentIndex();
    task->Url = ui->UrlBox->text();
    task->FileName = ui->FileBox->text();
    task->Download = ui->DownloadBox->currentText();
    task->Project = ui->ProjectBox->currentText();
    // The list entry follows the name as it is typed.
    ui->TasksList->item(SelectedRow())->setText(task->Name);
}

void TfoScheduler::AddTask()
{
    auto task = std::make_unique<TSchedulerTask>();
    // The entry shows the default name of a new task.
    ui->TasksList->addItem(task->Name);
    m_tasks.push_back(std::move(task));
    // Selects the new last row so the fields show the new task.
    ui->TasksList->setCurrentRow(TaskCount() - 1);
    RefreshFields();
}

void TfoScheduler::DeleteTask()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Nothing is selected afterwards, whichever entry the list would move to.
    m_filling = true;
    // Item and copy go at the same row, keeping the list and m_tasks aligned.
    delete ui->TasksList->takeItem(row);
    m_tasks.erase(m_tasks.begin() + row);
    ui->TasksList->setCurrentRow(-1);
    ui->TasksList->clearSelection();
    m_filling = false;
    // With nothing selected, this disables the fields and shows the empty page.
    RefreshFields();
}

void TfoScheduler::accept()
{
    if (Sucker && Sucker->Options) {
        XmlElement *section = Sucker->Options->GetScheduler();
        // The section is rebuilt from scratch, so tasks deleted here vanish from the settings;
        // Cancel leaves it untouched.
        section->clearChildren();
        for (const auto &task : m_tasks)
            task->SaveToXml(section->addChild(QStringLiteral("Task")));
    }
    // The base accept closes the dialog, which then deletes itself.
    TSForm::accept();
}
