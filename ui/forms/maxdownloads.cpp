#include "ui/forms/maxdownloads.h"

#include "ui_maxdownloads.h"

TfoMaxDownloads::TfoMaxDownloads(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoMaxDownloads>())
{
    ui->setupUi(this);
    // OK reached without leaving the box (Alt+O) still takes what was typed.
    connect(this, &QDialog::accepted, ui->DownSpin, &QAbstractSpinBox::interpretText);
}

TfoMaxDownloads::~TfoMaxDownloads() = default;

QSpinBox *TfoMaxDownloads::DownSpin() const
{
    return ui->DownSpin;
}
