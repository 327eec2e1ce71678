/*
 * Builds the closing choices of a news project on top of TfoTerminate. SetBoxes enables each box
 * only when the project can supply it, and RunActions carries out the ticked boxes in turn: links
 * export, e-mail export, then the folder.
 */
#include "ui/forms/nntpterminate.h"

#include "ui_nntpterminate.h"

#include "core/engine/hemail.h"
#include "core/engine/hnewslinks.h"
#include "core/engine/project.h"

TfoNntpTerminate::TfoNntpTerminate(QWidget *parent)
    : TfoTerminate(parent)
    , ui(std::make_unique<Ui::TfoNntpTerminate>())
{
    ui->setupUi(this);
    ConnectButtons();
}

TfoNntpTerminate::~TfoNntpTerminate() = default;

void TfoNntpTerminate::SetBoxes(TSProject *project)
{
    ui->OpenBox->setEnabled(project->SaveFiles);
    ui->OpenBox->setChecked(true);
    ui->LinksBox->setEnabled(project->FindHandler(QStringLiteral("TSHNewsLinks")) != nullptr);
    // A box is ticked exactly when it is enabled, so a project without the handler shows it
    // unticked and greyed.
    ui->LinksBox->setChecked(ui->LinksBox->isEnabled());
    ui->EmailsBox->setEnabled(project->FindHandler(QStringLiteral("TSHEmail")) != nullptr);
    ui->EmailsBox->setChecked(ui->EmailsBox->isEnabled());
}

bool TfoNntpTerminate::RunActions(TSProject *project)
{
    if (Chosen(ui->LinksBox)) {
        // The handler is looked up again by name; a missing or differently typed handler is
        // skipped rather than failing the step.
        const auto *links = dynamic_cast<const TSHNewsLinks *>(project->FindHandler(QStringLiteral("TSHNewsLinks")));
        // An export that reports failure ends RunActions with false at once, so the later exports
        // and the folder opening do not run.
        if (links && !Export(LinksBox(), [links](const QString &file, QString *error) {
                return links->Export(file, error);
            }))
            return false;
    }
    if (Chosen(ui->EmailsBox)) {
        const auto *emails = dynamic_cast<const TSHEmail *>(project->FindHandler(QStringLiteral("TSHEmail")));
        if (emails && !Export(EmailsBox(), [emails](const QString &file, QString *error) {
                return emails->Export(file, error);
            }))
            return false;
    }
    // Opening the folder comes last; an unchosen box yields true.
    return !Chosen(ui->OpenBox) || OpenFolder(project);
}
