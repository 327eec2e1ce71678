#include "ui/forms/projectopen.h"

#include "ui_projectopen.h"

#include <QPushButton>

TfoProjectOpen::TfoProjectOpen(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoProjectOpen>())
{
    ui->setupUi(this);
    ui->lbFile->hide();
    ui->lbWarning->hide();
    ui->Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(ui->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fitTexts();
}

void TfoProjectOpen::fitTexts()
{
    // The wrapped explanations decide the height.
    setMinimumSize(0, 0);
    resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
    setMinimumHeight(height());
}

TfoProjectOpen::~TfoProjectOpen() = default;

void TfoProjectOpen::SetFileName(const QString &fileName)
{
    ui->lbFile->setText(fileName);
    ui->lbFile->setVisible(!fileName.isEmpty());
    fitTexts();
}

void TfoProjectOpen::SetWarning(const QString &warning)
{
    ui->lbWarning->setText(warning);
    ui->lbWarning->setVisible(!warning.isEmpty());
    fitTexts();
}

QString TfoProjectOpen::Warning() const
{
    return ui->lbWarning->text();
}

TReopenChoice TfoProjectOpen::Choice() const
{
    TReopenChoice choice;
    choice.Accepted = result() == QDialog::Accepted;
    choice.Requeue = ui->rbUpdate->isChecked() ? 1 : ui->rbRetry->isChecked() ? 2 : 0;
    choice.AutoStart = ui->cbAutoStart->isChecked();
    return choice;
}

TReopenChoice TfoProjectOpen::Ask(const QString &fileName, const QString &warning)
{
    // No owner: the question may come while the user works in another
    // program, so the dialog comes to the front itself.
    TfoProjectOpen dialog;
    dialog.SetFileName(fileName);
    dialog.SetWarning(warning);
    // Modal from its first showing: exec() on a window already shown would
    // leave it modeless.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.exec();
    return dialog.Choice();
}
