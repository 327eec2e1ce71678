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
#include "platform/desktopopener.h"
#include "ui/uiwindowservices.h"
#include "ui/chooser.h"
#include "ui/forms/formcontrols.h"
#include "ui/forms/joblimits.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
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
#include <QVBoxLayout>

#include <algorithm>

using namespace FormControls;

namespace {

// The open windows, by project Id.
QHash<qint32, QPointer<TfoProjectProperties>> &openWindows()
{
    static QHash<qint32, QPointer<TfoProjectProperties>> windows;
    return windows;
}

constexpr const char *FilledProperty = "filledValue";
// A day count at or below this is an unset date.
constexpr double UnsetDays = 10;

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

QLineEdit *readOnly(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

QPushButton *pushButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QTreeWidget *listView(const QString &name, const QStringList &columns, bool multiple)
{
    auto *view = new QTreeWidget;
    view->setObjectName(name);
    view->setHeaderLabels(columns);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    return view;
}

QString sizeText(qint64 size)
{
    return Sucker ? Sucker->FormatSize(size) : QString::number(size);
}

void showMessage(const QString &text)
{
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(text);
}

} // namespace

TfoProjectProperties::TfoProjectProperties(QWidget *parent)
    : TSForm(parent, Qt::Window)
{
    setObjectName(QStringLiteral("foProjectProperties"));
    setWindowTitle(QStringLiteral("Project Properties"));
    setMinimumSize(500, 434);
    buildPages();
    resize(560, 460);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Every way out (OK, Cancel, the window's close) ends here.
    connect(this, &QDialog::finished, this, [this] {
        openWindows().remove(m_projectId);
        deleteLater();
    });
}

TfoProjectProperties::~TfoProjectProperties()
{
    auto &windows = openWindows();
    auto it = windows.find(m_projectId);
    if (it != windows.end() && (it->isNull() || it->data() == this))
        windows.erase(it);
}

TfoProjectProperties *TfoProjectProperties::ShowProperties(TSProject *project, QWidget *parent)
{
    if (!project)
        return nullptr;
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
    return window && window->m_project == project ? window : nullptr;
}

void TfoProjectProperties::ProjectRemoved(TSProject *project)
{
    if (TfoProjectProperties *window = Find(project))
        window->reject();
}

// --- Building --------------------------------------------------------------------

QWidget *TfoProjectProperties::addPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    Pages->addWidget(page);
    return page;
}

void TfoProjectProperties::addNode(const QString &caption, QWidget *page)
{
    auto *node = new QTreeWidgetItem(MenuView, {caption});
    node->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(page));
}

void TfoProjectProperties::buildPages()
{
    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    MenuView = new QTreeWidget;
    MenuView->setObjectName(QStringLiteral("MenuView"));
    MenuView->setHeaderHidden(true);
    MenuView->setRootIsDecorated(false);
    MenuView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MenuView->setFixedWidth(130);
    Pages = new QStackedWidget;
    Pages->setObjectName(QStringLiteral("Pages"));
    body->addWidget(MenuView);
    body->addWidget(Pages, 1);
    layout->addLayout(body, 1);
    connect(MenuView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        // MenuViewChange
        if (node)
            Pages->setCurrentWidget(qobject_cast<QWidget *>(node->data(0, Qt::UserRole).value<QObject *>()));
    });

    // General
    {
        QWidget *page = addPage(QStringLiteral("General"));
        auto *box = new QVBoxLayout(page);
        auto *form = new QFormLayout;
        NameEdit = readOnly(QStringLiteral("NameEdit"));
        CurrentFilesEdit = readOnly(QStringLiteral("CurrentFilesEdit"));
        CurrentSizeEdit = readOnly(QStringLiteral("CurrentSizeEdit"));
        PathEdit = readOnly(QStringLiteral("PathEdit"));
        form->addRow(QStringLiteral("Name:"), NameEdit);
        form->addRow(QStringLiteral("Current Files:"), CurrentFilesEdit);
        form->addRow(QStringLiteral("Current Size:"), CurrentSizeEdit);
        form->addRow(QStringLiteral("Path:"), PathEdit);
        box->addLayout(form);
        StartGroup = new QGroupBox(QStringLiteral("Start Address"));
        StartGroup->setObjectName(QStringLiteral("StartGroup"));
        auto *start = new QFormLayout(StartGroup);
        StartUrl = readOnly(QStringLiteral("StartUrl"));
        LevelValue = spinBox(QStringLiteral("LevelValue"), -1, 10000, -1);
        LevelInValue = spinBox(QStringLiteral("LevelInValue"), -1, 10000, -1);
        LevelOutValue = spinBox(QStringLiteral("LevelOutValue"), -1, 10000, -1);
        MaskEdit = lineEdit(QStringLiteral("MaskEdit"));
        ExpertCheck = checkBox(QStringLiteral("ExpertCheck"), QStringLiteral("Use Expert Mode Mask"));
        start->addRow(QStringLiteral("URL:"), StartUrl);
        start->addRow(QStringLiteral("Level:"), LevelValue);
        start->addRow(QStringLiteral("Level In:"), LevelInValue);
        start->addRow(QStringLiteral("Level Out:"), LevelOutValue);
        start->addRow(QStringLiteral("Mask:"), MaskEdit);
        start->addRow(ExpertCheck);
        box->addWidget(StartGroup);
        box->addStretch(1);
    }

    // Filters
    {
        QWidget *page = addPage(QStringLiteral("Filters"));
        auto *grid = new QGridLayout(page);
        // The wizard's limits, with this window's ranges.
        auto *limits = new TJobLimits;
        limits->layout()->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(limits, 0, 0, 6, 4);
        FilesCheck = limits->FilesCheck;
        FilesValue = limits->FilesValue;
        AfterCheck = limits->AfterCheck;
        AfterDate = limits->AfterDate;
        BeforeCheck = limits->BeforeCheck;
        BeforeDate = limits->BeforeDate;
        MinSizeCheck = limits->MinSizeCheck;
        MinSizeValue = limits->MinSizeValue;
        MaxSizeCheck = limits->MaxSizeCheck;
        MaxSizeValue = limits->MaxSizeValue;
        TotalCheck = limits->TotalCheck;
        TotalValue = limits->TotalValue;
        MinSizeValue->setRange(1, 10000000);
        MaxSizeValue->setRange(1, 10000000);
        TotalValue->setRange(1, 10000000);
        TotalValue->setValue(100000);
        AfterDate->setDate(QDate::currentDate());
        BeforeDate->setDate(QDate::currentDate());
        AcceptEdit = lineEdit(QStringLiteral("AcceptEdit"));
        RefuseEdit = lineEdit(QStringLiteral("RefuseEdit"));
        grid->addWidget(new QLabel(QStringLiteral("Accept:")), 6, 0);
        grid->addWidget(AcceptEdit, 6, 1, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("Refuse:")), 7, 0);
        grid->addWidget(RefuseEdit, 7, 1, 1, 3);
        grid->setColumnStretch(3, 1);
        grid->setRowStretch(8, 1);
    }

    // Options
    {
        QWidget *page = addPage(QStringLiteral("Options"));
        auto *form = new QFormLayout(page);
        LoginEdit = lineEdit(QStringLiteral("LoginEdit"));
        PasswordEdit = lineEdit(QStringLiteral("PasswordEdit"));
        PasswordEdit->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Login:"), LoginEdit);
        form->addRow(QStringLiteral("Password:"), PasswordEdit);
        ConfirmCheck = checkBox(QStringLiteral("ConfirmCheck"), QStringLiteral("Confirm every link captured"));
        RandomProxyCheck = checkBox(QStringLiteral("RandomProxyCheck"), QStringLiteral("Use random proxy"));
        WaitCheck = checkBox(QStringLiteral("WaitCheck"), QStringLiteral("Wait"));
        WaitValue = spinBox(QStringLiteral("WaitValue"), 1, 1000, 1);
        auto *waitText = new QLabel(QStringLiteral("seconds between each download"));
        waitText->setObjectName(QStringLiteral("WaitText"));
        CyclicCheck = checkBox(QStringLiteral("CyclicCheck"), QStringLiteral("Start over when finished"));
        form->addRow(ConfirmCheck);
        form->addRow(RandomProxyCheck);
        auto *waitRow = new QHBoxLayout;
        waitRow->addWidget(WaitCheck);
        waitRow->addWidget(WaitValue);
        waitRow->addWidget(waitText, 1);
        form->addRow(waitRow);
        form->addRow(CyclicCheck);
        for (QWidget *control : std::initializer_list<QWidget *>{ConfirmCheck, RandomProxyCheck, WaitCheck, WaitValue,
                                                                 waitText, CyclicCheck})
            control->setEnabled(false);
        connect(WaitCheck, &QCheckBox::toggled, this, [this, waitText](bool on) {
            WaitValue->setEnabled(on && WaitCheck->isEnabled());
            waitText->setEnabled(WaitCheck->isEnabled());
        });
    }

    // The four searchable lists share one layout.
    const auto listPage = [this](const QString &name, QLineEdit *&text, QPushButton *&button, QTreeWidget *list) {
        QWidget *page = addPage(name);
        auto *box = new QVBoxLayout(page);
        auto *row = new QHBoxLayout;
        text = lineEdit(QStringLiteral("Search") + name.left(1) + QStringLiteral("Text"));
        button = pushButton(QStringLiteral("Search") + name.left(1) + QStringLiteral("Button"), QStringLiteral("&Search"));
        row->addWidget(text, 1);
        row->addWidget(button);
        box->addLayout(row);
        box->addWidget(list, 1);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem *item) {
            // QueueListDblClick
            if (item)
                OpenRowText(item->text(0));
        });
        return box;
    };

    DownList = listView(QStringLiteral("DownList"), {QStringLiteral("URL"), QStringLiteral("Size")}, false);
    DownList->header()->resizeSection(0, 280);
    QVBoxLayout *down = listPage(QStringLiteral("Downloaded"), SearchDownText, SearchDownButton, DownList);
    SearchDownText->setObjectName(QStringLiteral("SearchDownText"));
    SearchDownButton->setObjectName(QStringLiteral("SearchDownButton"));
    auto *details = new QFormLayout;
    DownUrl = readOnly(QStringLiteral("DownUrl"));
    DownFilename = readOnly(QStringLiteral("DownFilename"));
    DownDate = readOnly(QStringLiteral("DownDate"));
    DownSize = readOnly(QStringLiteral("DownSize"));
    details->addRow(QStringLiteral("URL:"), DownUrl);
    details->addRow(QStringLiteral("Filename:"), DownFilename);
    details->addRow(QStringLiteral("Date:"), DownDate);
    details->addRow(QStringLiteral("Size:"), DownSize);
    down->addLayout(details);
    connect(DownList, &QTreeWidget::itemSelectionChanged, this, &TfoProjectProperties::DownListChange);

    QueueList = listView(QStringLiteral("QueueList"), {QStringLiteral("URL")}, true);
    QVBoxLayout *queue = listPage(QStringLiteral("Queue"), SearchQText, SearchQButton, QueueList);
    DeleteQButton = pushButton(QStringLiteral("DeleteQButton"), QStringLiteral("&Delete"));
    DeleteQButton->setEnabled(false);
    auto *deleteRow = new QHBoxLayout;
    deleteRow->addStretch(1);
    deleteRow->addWidget(DeleteQButton);
    queue->addLayout(deleteRow);
    connect(QueueList, &QTreeWidget::itemSelectionChanged, this,
            [this] { DeleteQButton->setEnabled(!QueueList->selectedItems().isEmpty()); });
    connect(DeleteQButton, &QPushButton::clicked, this, &TfoProjectProperties::DeleteQButtonClick);

    ExportMenu = new QMenu(this);
    ExportMenu->setObjectName(QStringLiteral("ExportMenu"));
    QAction *selection = ExportMenu->addAction(QStringLiteral("&Selection..."));
    selection->setObjectName(QStringLiteral("Selection1"));
    connect(selection, &QAction::triggered, this, &TfoProjectProperties::Selection1Click);
    QAction *complete = ExportMenu->addAction(QStringLiteral("&Complete List..."));
    complete->setObjectName(QStringLiteral("CompleteList1"));
    connect(complete, &QAction::triggered, this, &TfoProjectProperties::CompleteList1Click);
    const auto exportRow = [this](QVBoxLayout *box, const QString &name) {
        auto *button = pushButton(name, QStringLiteral("&Export..."));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(button);
        box->addLayout(row);
        connect(button, &QPushButton::clicked, this, [this, button] {
            // ExportLButtonClick: the menu drops down below the button.
            ExportMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        return button;
    };
    EmailList = listView(QStringLiteral("EmailList"), {QStringLiteral("Email")}, false);
    ExportEButton = exportRow(listPage(QStringLiteral("Emails"), SearchEText, SearchEButton, EmailList),
                              QStringLiteral("ExportEButton"));
    LinkList = listView(QStringLiteral("LinkList"), {QStringLiteral("Links")}, false);
    ExportLButton = exportRow(listPage(QStringLiteral("Links"), SearchLText, SearchLButton, LinkList),
                              QStringLiteral("ExportLButton"));

    connect(SearchDownButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchDownButtonClick);
    connect(SearchQButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchQButtonClick);
    connect(SearchEButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchEButtonClick);
    connect(SearchLButton, &QPushButton::clicked, this, &TfoProjectProperties::SearchLButtonClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = pushButton(QStringLiteral("OkButton"), QStringLiteral("&Ok"));
    CancelButton = pushButton(QStringLiteral("CancelButton"), QStringLiteral("&Cancel"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &TfoProjectProperties::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TfoProjectProperties::CancelButtonClick);

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, &TfoProjectProperties::actHelpExecute);
}

// --- Filling and writing back ------------------------------------------------------

void TfoProjectProperties::remember(std::initializer_list<QWidget *> controls)
{
    for (QWidget *control : controls)
        control->setProperty(FilledProperty, controlValue(control));
}

bool TfoProjectProperties::changed(std::initializer_list<QWidget *> controls) const
{
    for (const QWidget *control : controls) {
        if (control->property(FilledProperty) != controlValue(control))
            return true;
    }
    return false;
}

void TfoProjectProperties::SetProject(TSProject *project)
{
    m_project = project;
    m_projectId = project ? project->Id : 0;
    if (!project)
        return;
    // The project may go while the window is open; the window then closes
    // and writes nothing.
    connect(project, &QObject::destroyed, this, [this] { reject(); });

    const QString kind = project->TypeName();
    const bool web = kind == QLatin1String("Web");
    const bool listed = web || kind == QLatin1String("Ftp");
    const bool news = kind == QLatin1String("Nntp");

    MenuView->clear();
    addNode(Strings::PropGeneral, Pages->widget(0));
    addNode(Strings::PropFilters, Pages->widget(1));
    addNode(Strings::PropOptions, Pages->widget(2));
    if (listed) {
        addNode(Strings::PropDownloaded, Pages->widget(3));
        addNode(Strings::PropQueue, Pages->widget(4));
    }
    if (project->FindHandler(QStringLiteral("TSHEmail")))
        addNode(Strings::PropEmails, Pages->widget(5));
    if (project->FindHandler(QStringLiteral("TSHNewsLinks")))
        addNode(Strings::PropLinks, Pages->widget(6));
    for (QWidget *control : std::initializer_list<QWidget *>{LoginEdit, PasswordEdit, AcceptEdit, RefuseEdit})
        control->setEnabled(!news);

    NameEdit->setText(project->Name);
    CurrentFilesEdit->setText(QString::number(project->CurrentFiles));
    CurrentSizeEdit->setText(sizeText(project->CurrentSize));
    PathEdit->setText(project->SavePath);

    TStartPoint *start = project->StartPoints->Count() > 0 ? project->StartPoints->GetItem(0) : nullptr;
    StartGroup->setVisible(start != nullptr);
    if (start) {
        StartUrl->setText(start->Address);
        auto *webStart = dynamic_cast<TWStartPoint *>(start);
        auto *ftpStart = dynamic_cast<TFStartPoint *>(start);
        auto *form = static_cast<QFormLayout *>(StartGroup->layout());
        for (QWidget *control : std::initializer_list<QWidget *>{LevelInValue, LevelOutValue, MaskEdit, ExpertCheck})
            form->setRowVisible(control, webStart != nullptr);
        form->setRowVisible(LevelValue, webStart || ftpStart);
        if (webStart) {
            LevelValue->setValue(webStart->Level);
            LevelInValue->setValue(webStart->LevelIn);
            LevelOutValue->setValue(webStart->LevelOut);
            MaskEdit->setText(webStart->Mask);
            ExpertCheck->setChecked(webStart->Expert);
        } else if (ftpStart) {
            LevelValue->setValue(ftpStart->Level);
        }
    }

    FilesCheck->setChecked(project->MaxFiles != 0);
    if (project->MaxFiles != 0)
        FilesValue->setValue(project->MaxFiles);
    AfterCheck->setChecked(project->MinDate > UnsetDays);
    if (project->MinDate > UnsetDays)
        AfterDate->setDate(DateCodec::fromDays(project->MinDate).date());
    BeforeCheck->setChecked(project->MaxDate > UnsetDays);
    if (project->MaxDate > UnsetDays)
        BeforeDate->setDate(DateCodec::fromDays(project->MaxDate).date());
    const auto showSize = [](QCheckBox *check, QSpinBox *value, qint64 bytes) {
        check->setChecked(bytes != 0);
        if (bytes != 0)
            value->setValue(int(std::clamp<qint64>(bytes / 1024, value->minimum(), value->maximum())));
    };
    showSize(MinSizeCheck, MinSizeValue, project->MinFileSize);
    showSize(MaxSizeCheck, MaxSizeValue, project->MaxFileSize);
    showSize(TotalCheck, TotalValue, project->MaxSize);

    LoginEdit->setText(project->Username);
    PasswordEdit->setText(project->Password);
    AcceptEdit->setText(CommaText::join(project->AcceptFormats));
    RefuseEdit->setText(CommaText::join(project->DenyFormats));

    if (auto *webProject = qobject_cast<TPWeb *>(project)) {
        ConfirmCheck->setEnabled(true);
        ConfirmCheck->setChecked(webProject->Confirm);
        RandomProxyCheck->setEnabled(true);
        RandomProxyCheck->setChecked(webProject->RandomProxy);
        WaitCheck->setEnabled(true);
        WaitCheck->setChecked(webProject->Wait > 0);
        if (webProject->Wait > 0)
            WaitValue->setValue(webProject->Wait);
        WaitValue->setEnabled(WaitCheck->isChecked());
        findChild<QLabel *>(QStringLiteral("WaitText"))->setEnabled(true);
    } else if (auto *newsProject = qobject_cast<TPNntp *>(project)) {
        CyclicCheck->setEnabled(true);
        CyclicCheck->setChecked(newsProject->Cyclic);
    }

    remember({LevelValue, LevelInValue, LevelOutValue, MaskEdit, ExpertCheck, FilesCheck, FilesValue, AfterCheck,
              AfterDate, BeforeCheck, BeforeDate, MinSizeCheck, MinSizeValue, MaxSizeCheck, MaxSizeValue, TotalCheck,
              TotalValue, LoginEdit, PasswordEdit, AcceptEdit, RefuseEdit, ConfirmCheck, RandomProxyCheck, WaitCheck,
              WaitValue, CyclicCheck});
    MenuView->setCurrentItem(MenuView->topLevelItem(0));
}

void TfoProjectProperties::OkButtonClick()
{
    TSProject *project = m_project;
    if (!project) {
        reject();
        return;
    }
    // Only what the user changed is written: a value the window could not
    // show exactly (1500 bytes shows as 1 KB) stays as it was.
    TStartPoint *start = project->StartPoints->Count() > 0 ? project->StartPoints->GetItem(0) : nullptr;
    if (auto *webStart = dynamic_cast<TWStartPoint *>(start)) {
        if (changed({LevelValue}))
            webStart->Level = LevelValue->value();
        if (changed({LevelInValue}))
            webStart->LevelIn = LevelInValue->value();
        if (changed({LevelOutValue}))
            webStart->LevelOut = LevelOutValue->value();
        if (changed({MaskEdit}))
            webStart->Mask = MaskEdit->text();
        if (changed({ExpertCheck}))
            webStart->Expert = ExpertCheck->isChecked();
    } else if (auto *ftpStart = dynamic_cast<TFStartPoint *>(start)) {
        if (changed({LevelValue}))
            ftpStart->Level = LevelValue->value();
    }

    if (changed({FilesCheck, FilesValue}))
        project->MaxFiles = FilesCheck->isChecked() ? FilesValue->value() : 0;
    const auto writeDate = [this](QCheckBox *check, QDateEdit *date, TDateTime &field) {
        if (changed({check, date}))
            field = check->isChecked() ? DateCodec::toDays(QDateTime(date->date(), QTime(0, 0))) : 0;
    };
    writeDate(AfterCheck, AfterDate, project->MinDate);
    writeDate(BeforeCheck, BeforeDate, project->MaxDate);
    const auto writeSize = [this](QCheckBox *check, QSpinBox *value, qint64 &field) {
        if (changed({check, value}))
            field = check->isChecked() ? qint64(value->value()) * 1024 : 0;
    };
    writeSize(MinSizeCheck, MinSizeValue, project->MinFileSize);
    writeSize(MaxSizeCheck, MaxSizeValue, project->MaxFileSize);
    writeSize(TotalCheck, TotalValue, project->MaxSize);

    if (changed({LoginEdit}))
        project->Username = LoginEdit->text();
    if (changed({PasswordEdit}))
        project->Password = PasswordEdit->text();
    // As typed, letter case kept.
    if (changed({AcceptEdit}))
        project->AcceptFormats = CommaText::split(AcceptEdit->text());
    if (changed({RefuseEdit}))
        project->DenyFormats = CommaText::split(RefuseEdit->text());

    if (auto *webProject = qobject_cast<TPWeb *>(project)) {
        if (changed({ConfirmCheck}))
            webProject->Confirm = ConfirmCheck->isChecked();
        if (changed({WaitCheck, WaitValue}))
            webProject->Wait = WaitCheck->isChecked() ? WaitValue->value() : 0;
        if (changed({RandomProxyCheck}))
            webProject->RandomProxy = RandomProxyCheck->isChecked();
    } else if (auto *newsProject = qobject_cast<TPNntp *>(project)) {
        if (changed({CyclicCheck}))
            newsProject->Cyclic = CyclicCheck->isChecked();
    }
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
    button->setEnabled(false);
    list->clear();
    const QString filter = text->text().trimmed();
    // Every item may be looked at: the pattern is prepared once.
    const QStringMatcher matcher(filter, Qt::CaseInsensitive);
    list->setUpdatesEnabled(false);
    int rows = 0;
    int index = count - 1;
    for (; index >= 0 && rows < MaxRows; --index) {
        if (!filter.isEmpty() && matcher.indexIn(itemText(index)) < 0)
            continue;
        addRow(list, index);
        ++rows;
    }
    list->setUpdatesEnabled(true);
    if (index >= 0)
        showMessage(Strings::PropLimitItems);
    button->setEnabled(true);
    if (rows == 0)
        showMessage(Strings::PropLimitNoItem);
}

void TfoProjectProperties::SearchDownButtonClick()
{
    if (!m_project)
        return;
    const TSHistory *history = m_project->History.get();
    search(SearchDownButton, SearchDownText, DownList, history->Count(),
           [history](int i) { return history->GetItem(i)->Url; },
           [history](QTreeWidget *list, int i) {
               const TSHistoryItem *item = history->GetItem(i);
               auto *row = new QTreeWidgetItem(list, {item->Url, sizeText(item->Size)});
               row->setData(0, Qt::UserRole, i);
           });
    if (DownList->topLevelItemCount() > 0)
        DownList->setCurrentItem(DownList->topLevelItem(0));
    DownListChange();
}

void TfoProjectProperties::DownListChange()
{
    const QTreeWidgetItem *row = DownList->currentItem();
    // The row keeps its item's place and address; when the history changed
    // meanwhile the address finds it, and an item gone shows nothing.
    const TSHistoryItem *item = nullptr;
    if (row && row->isSelected() && m_project) {
        item = m_project->History->GetItem(row->data(0, Qt::UserRole).toInt());
        if (!item || item->Url != row->text(0))
            item = m_project->History->FindByUrl(row->text(0));
    }
    DownUrl->setText(item ? item->Url : QString());
    DownFilename->setText(item ? item->Filename : QString());
    DownSize->setText(item ? sizeText(item->Size) + QStringLiteral(" (") + QString::number(item->Size)
                                 + QLatin1Char(')')
                           : QString());
    DownDate->setText(item ? QLocale::system().toString(item->Date, QLocale::ShortFormat) : QString());
}

void TfoProjectProperties::SearchQButtonClick()
{
    if (!m_project)
        return;
    const TSQueue *queue = m_project->Queue.get();
    search(SearchQButton, SearchQText, QueueList, queue->Count(), [queue](int i) { return queue->GetItem(i)->Url; },
           [queue](QTreeWidget *list, int i) { new QTreeWidgetItem(list, {queue->GetItem(i)->Url}); });
    DeleteQButton->setEnabled(!QueueList->selectedItems().isEmpty());
}

void TfoProjectProperties::SearchEButtonClick()
{
    const auto *emails = m_project ? static_cast<TSHEmail *>(m_project->FindHandler(QStringLiteral("TSHEmail")))
                                   : nullptr;
    if (!emails)
        return;
    search(SearchEButton, SearchEText, EmailList, emails->Count(),
           [emails](int i) { return emails->GetItem(i).Address; },
           [emails](QTreeWidget *list, int i) { new QTreeWidgetItem(list, {emails->GetItem(i).Address}); });
}

void TfoProjectProperties::SearchLButtonClick()
{
    const auto *links = m_project ? static_cast<TSHNewsLinks *>(m_project->FindHandler(QStringLiteral("TSHNewsLinks")))
                                  : nullptr;
    if (!links)
        return;
    search(SearchLButton, SearchLText, LinkList, links->Count(), [links](int i) { return links->GetItem(i).Text; },
           [links](QTreeWidget *list, int i) { new QTreeWidgetItem(list, {links->GetItem(i).Text}); });
}

void TfoProjectProperties::DeleteQButtonClick()
{
    if (!m_project)
        return;
    for (int row = QueueList->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem *item = QueueList->topLevelItem(row);
        if (!item->isSelected())
            continue;
        if (m_project->Queue->Remove(item->text(0)))
            --m_project->TotalFiles;
        delete item;
    }
    DeleteQButton->setEnabled(!QueueList->selectedItems().isEmpty());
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
    const bool emails = Pages->currentWidget() == Pages->widget(5);
    const bool links = Pages->currentWidget() == Pages->widget(6);
    if (!emails && !links)
        return;
    FileRequest request;
    request.Filters = {QStringLiteral("Text File (*.txt)"), QStringLiteral("Csv File (*.csv)"),
                       QStringLiteral("Xml File (*.xml)"), QStringLiteral("Html File (*.html)")};
    request.DefaultSuffix = QStringLiteral("txt");
    const QString file = Chooser::current().saveFile(this, request);
    if (file.isEmpty())
        return;
    QString error;
    bool written = false;
    if (emails) {
        if (const auto *handler = static_cast<TSHEmail *>(m_project->FindHandler(QStringLiteral("TSHEmail"))))
            written = selection ? handler->ExportFiltered(file, SearchEText->text(), &error)
                                : handler->Export(file, &error);
    } else if (const auto *handler =
                   static_cast<TSHNewsLinks *>(m_project->FindHandler(QStringLiteral("TSHNewsLinks")))) {
        written = selection ? handler->ExportFiltered(file, SearchLText->text(), &error)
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
    return DesktopOpener::openAddress(url, UiWindowServices::tellUser(trimmed));
}

void TfoProjectProperties::actEnterExecute()
{
    const std::pair<QLineEdit *, QPushButton *> searches[] = {
        {SearchDownText, SearchDownButton}, {SearchQText, SearchQButton},
        {SearchEText, SearchEButton},       {SearchLText, SearchLButton},
    };
    for (const auto &[text, button] : searches) {
        if (text->hasFocus()) {
            button->click();
            return;
        }
    }
    OkButton->click();
}

void TfoProjectProperties::actHelpExecute()
{
    if (Sucker)
        Sucker->ExecAgent(QStringLiteral("Main_ProjectProp"), this);
}

void TfoProjectProperties::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        actEnterExecute();
        return;
    }
    TSForm::keyPressEvent(event);
}
