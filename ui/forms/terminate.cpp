/*
 * Holds what the end-of-project dialogs share. Create picks the subclass by project kind.
 * SetProject keeps the project in a guarded pointer, lets the subclass set its boxes, and adds the
 * list of failed downloads. The subclass builds its own children and calls ConnectButtons, and its
 * RunActions uses Chosen, Export and OpenFolder. OkButtonClick closes with OK only when RunActions
 * returns true. The failure text is kept in m_failedIntro so that Loaded can put it back after
 * translation overwrites the introduction.
 */
#include "ui/forms/terminate.h"

#include "base/utils.h"
#include "core/engine/project.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/ftpterminate.h"
#include "ui/forms/nntpterminate.h"
#include "ui/forms/projectterminate.h"

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {

// Messages go through the window services; without them the error is dropped.
void showError(const QString &text)
{
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(text);
}

} // namespace

TfoTerminate::TfoTerminate(QWidget *parent)
    : TSForm(parent)
{
}

TfoTerminate::~TfoTerminate() = default;

std::unique_ptr<TfoTerminate> TfoTerminate::Create(const QString &typeName)
{
    // Matching ignores case, so "web" and "WEB" also give the web dialog.
    if (typeName.compare(QLatin1String("Web"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TfoProjectTerminate>();
    if (typeName.compare(QLatin1String("Ftp"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TfoFtpTerminate>();
    if (typeName.compare(QLatin1String("Nntp"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TfoNntpTerminate>();
    return nullptr;
}

void TfoTerminate::SetProject(TSProject *project)
{
    if (!project)
        return;
    m_project = project;
    SetBoxes(project);
    ShowFailures(project);
}

void TfoTerminate::ShowFailures(const TSProject *project)
{
    auto *intro = findChild<QLabel *>(QStringLiteral("IntroLabel"));
    auto *layout = findChild<QVBoxLayout *>(QStringLiteral("MainLayout"));
    // Nothing is added for a project without failures, for a form lacking the named introduction
    // or layout, or when a failure list already exists, so a second SetProject adds no second
    // list.
    if (project->FailedCount() == 0 || !intro || !layout || findChild<QTreeWidget *>(QStringLiteral("FailedList")))
        return;
    // For example, 3 failures turn %count% in the PrjEndFailed text into "3".
    m_failedIntro = Strings::fillPlaceholder(Strings::PrjEndFailed, u"%count%", QString::number(project->FailedCount()));
    intro->setText(m_failedIntro);
    auto *list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("FailedList"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels({Strings::PrjFailedAddress, Strings::PrjFailedReason});
    for (const TSProject::FailedFile &failed : project->FailedFiles()) {
        // An empty reason shows the PrjFailedNoReason text instead. The tool tips show texts too
        // long for their column.
        const QString reason = failed.Reason.isEmpty() ? Strings::PrjFailedNoReason : failed.Reason;
        auto *row = new QTreeWidgetItem(list, {failed.Url, reason});
        row->setToolTip(0, failed.Url);
        row->setToolTip(1, reason);
    }
    list->resizeColumnToContents(0);
    // The address column fits its text up to 360 pixels, leaving room for the reason.
    list->setColumnWidth(0, qMin(list->columnWidth(0), 360));
    // The list goes right below the introduction with stretch 1, so it takes the dialog's extra
    // height.
    layout->insertWidget(layout->indexOf(intro) + 1, list, 1);
    // The dialog grows to at least 600 by 420 to show the list, and never shrinks here.
    resize(qMax(width(), 600), qMax(height(), 420));
}

void TfoTerminate::Loaded()
{
    TSForm::Loaded();
    // The language file's introduction says the project is complete.
    if (auto *intro = findChild<QLabel *>(QStringLiteral("IntroLabel")); intro && !m_failedIntro.isEmpty())
        intro->setText(m_failedIntro);
}

TSProject *TfoTerminate::Project() const
{
    return m_project;
}

TfoTerminate::ExportBox TfoTerminate::LinksBox()
{
    return {&Strings::SaveLinks, QStringLiteral("links"), QStringLiteral("txt"),
            {QStringLiteral("Text File (*.txt)"), QStringLiteral("Csv File (*.csv)"), QStringLiteral("Xml File (*.xml)"),
             QStringLiteral("Html File (*.html)")}};
}

TfoTerminate::ExportBox TfoTerminate::EmailsBox()
{
    ExportBox box = LinksBox();
    box.Caption = &Strings::SaveEmails;
    box.FileName = QStringLiteral("emails");
    return box;
}

bool TfoTerminate::Chosen(const QCheckBox *box)
{
    return box->isChecked() && box->isEnabled();
}

void TfoTerminate::OkButtonClick()
{
    // A project freed meanwhile leaves nothing to act on.
    if (m_project && !RunActions(m_project))
        return;
    // Also reached when the project is gone, so the dialog still closes with OK.
    accept();
}

bool TfoTerminate::Export(const ExportBox &box, const std::function<bool(const QString &, QString *)> &write)
{
    FileRequest request;
    request.Caption = *box.Caption;
    request.FileName = box.FileName;
    request.DefaultSuffix = box.Suffix;
    request.Filters = box.Filters;
    const QString fileName = Chooser::current().saveFile(this, request);
    // An empty name means the box was cancelled: nothing is written and no message is shown.
    if (fileName.isEmpty())
        return false;
    QString error;
    if (write(fileName, &error))
        return true;
    // A failed write without error text still reports the file name.
    showError(error.isEmpty() ? fileName : error);
    return false;
}

bool TfoTerminate::OpenFolder(TSProject *project)
{
    // The desktop's opener says itself when it finds nothing to open it with.
    if (Sucker && !project->SavePath.isEmpty() && QFileInfo(project->SavePath).isDir()) {
        Sucker->Windows->openDocument(project->SavePath);
        return true;
    }
    // Reached for an empty path, for a path that is no folder, or when there is no Sucker. The
    // message names the path, which may be empty.
    showError(Strings::fillPlaceholder(Strings::OpenFolderFailed, u"%path%", project->SavePath));
    return false;
}

void TfoTerminate::ConnectButtons()
{
    // The buttons are found by object name, so the subclass must have built them before this call.
    connect(findChild<QPushButton *>(QStringLiteral("OkButton")), &QPushButton::clicked, this,
            &TfoTerminate::OkButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("CancelButton")), &QPushButton::clicked, this, &QDialog::reject);
}

void TfoTerminate::showEvent(QShowEvent *event)
{
    TSForm::showEvent(event);
    // A dialog with an owner keeps Qt's placement; only an ownerless one is centred on the primary
    // screen.
    if (parentWidget())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The frame geometry includes the title bar, so the whole window is centred in the
        // screen's available area, not only its client area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
