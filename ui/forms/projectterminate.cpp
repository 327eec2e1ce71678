/*
 * Offers the closing actions of a finished project as check boxes and runs the chosen ones: an
 * MHTML archive and a help project of the local copy, exports of the links and e-mails collected,
 * and opening the local copy's folder. SetBoxes enables and checks each box from what the project
 * has. RunActions then runs the checked actions in a fixed order and stops at the first one that
 * fails.
 */
#include "ui/forms/projectterminate.h"

#include "ui_projectterminate.h"

#include "core/engine/hemail.h"
#include "core/engine/hlinks.h"
#include "core/engine/pweb.h"
#include "core/strings.h"

TfoProjectTerminate::TfoProjectTerminate(QWidget *parent)
    : TfoTerminate(parent)
    , ui(std::make_unique<Ui::TfoProjectTerminate>())
{
    ui->setupUi(this);
    ConnectButtons();
}

TfoProjectTerminate::~TfoProjectTerminate() = default;

void TfoProjectTerminate::SetBoxes(TSProject *project)
{
    // The local-copy actions need saved files, and among them only Open starts checked.
    ui->OpenBox->setEnabled(project->SaveFiles);
    ui->OpenBox->setChecked(true);
    ui->MhtmlBox->setEnabled(project->SaveFiles);
    ui->MhtmlBox->setChecked(false);
    ui->LinksBox->setEnabled(true);
    ui->LinksBox->setChecked(false);
    // The e-mail box is enabled, and then also checked, only when the project has a TSHEmail
    // handler.
    ui->EmailsBox->setEnabled(project->FindHandler(QStringLiteral("TSHEmail")) != nullptr);
    ui->EmailsBox->setChecked(ui->EmailsBox->isEnabled());
    ui->HelpBox->setEnabled(project->SaveFiles);
    ui->HelpBox->setChecked(false);
}

bool TfoProjectTerminate::RunActions(TSProject *project)
{
    // Null for a project that is not a TPWeb; the MHTML and help exports then fail with notWeb's
    // message and export nothing.
    auto *web = qobject_cast<TPWeb *>(project);
    const auto notWeb = [](QString *error) {
        if (error)
            *error = QStringLiteral("This project keeps no local copy");
        return false;
    };
    if (Chosen(ui->MhtmlBox)) {
        const ExportBox box{&Strings::SaveMHTML, QStringLiteral("output.mhtml"), QStringLiteral("mhtml"),
                            {QStringLiteral("Mhtml File (*.mhtml)"), QStringLiteral("All Files (*)")}};
        if (!Export(box, [web, notWeb](const QString &file, QString *error) {
                return web ? web->ExportMhtml(file, false, error) : notWeb(error);
            }))
            return false;
    }
    if (Chosen(ui->HelpBox)) {
        const ExportBox box{&Strings::SaveCHM, QStringLiteral("output.hhp"), QStringLiteral("hhp"),
                            {QStringLiteral("hhtp file (*.hhp)"), QStringLiteral("All Files (*)")}};
        if (!Export(box, [web, notWeb](const QString &file, QString *error) {
                return web ? web->ExportHtmlHelp(file, error) : notWeb(error);
            }))
            return false;
    }
    if (Chosen(ui->LinksBox)) {
        const auto *links = dynamic_cast<const TSHLinks *>(project->FindHandler(QStringLiteral("TSHLinks")));
        const bool exported = Export(LinksBox(), [links](const QString &file, QString *error) {
            if (links)
                return links->Export(file, error);
            if (error)
                *error = QStringLiteral("This project collects no links");
            return false;
        });
        // A chosen links export also fails when the project has no TSHLinks handler.
        if (!exported)
            return false;
    }
    if (Chosen(ui->EmailsBox)) {
        const auto *emails = dynamic_cast<const TSHEmail *>(project->FindHandler(QStringLiteral("TSHEmail")));
        // Unlike the links export, a missing TSHEmail handler skips this step without failing the
        // run.
        if (emails && !Export(EmailsBox(), [emails](const QString &file, QString *error) {
                return emails->Export(file, error);
            }))
            return false;
    }
    // The folder opens last, only after every chosen export has succeeded; when its box is
    // unchecked, the run counts as done.
    return !Chosen(ui->OpenBox) || OpenFolder(project);
}
