/*
 * Runs the closing choices of an FTP project: opening the folder its files went to, offered only
 * when the project saved files, and exporting the listing as HTML, XML or CSV. SetBoxes presets
 * the two boxes; RunActions exports first, and a failed export returns before the folder opens.
 */
#include "ui/forms/ftpterminate.h"

#include "ui_ftpterminate.h"

#include "core/engine/pftp.h"
#include "core/strings.h"

TfoFtpTerminate::TfoFtpTerminate(QWidget *parent)
    : TfoTerminate(parent)
    , ui(std::make_unique<Ui::TfoFtpTerminate>())
{
    ui->setupUi(this);
    ConnectButtons();
}

TfoFtpTerminate::~TfoFtpTerminate() = default;

void TfoFtpTerminate::SetBoxes(TSProject *project)
{
    ui->OpenBox->setEnabled(project->SaveFiles);
    ui->OpenBox->setChecked(true);
    ui->ExportBox->setEnabled(true);
    // Export starts checked only when opening is disabled.
    ui->ExportBox->setChecked(!ui->OpenBox->isEnabled());
}

bool TfoFtpTerminate::RunActions(TSProject *project)
{
    if (Chosen(ui->ExportBox)) {
        // The format follows the extension of the name chosen; a name typed
        // without one gets the first form's.
        const ExportBox box{&Strings::SaveExportList, QStringLiteral("files"), QStringLiteral("html"),
                            {QStringLiteral("Html File (*.html *.htm)"), QStringLiteral("XML File (*.xml)"),
                             QStringLiteral("CSV File (*.csv)")}};
        // Any project that is not a TPFtp gives null here, and the export callback then reports an
        // error instead of writing a file.
        const auto *ftp = qobject_cast<const TPFtp *>(project);
        const bool exported = Export(box, [ftp](const QString &file, QString *error) {
            if (ftp)
                return ftp->ExportList(file, error);
            if (error)
                *error = QStringLiteral("This project keeps no listing");
            return false;
        });
        if (!exported)
            return false;
    }
    return !Chosen(ui->OpenBox) || OpenFolder(project);
}
