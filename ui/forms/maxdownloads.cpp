#include "ui/forms/maxdownloads.h"

#include "ui_maxdownloads.h"

TfoMaxDownloads::TfoMaxDownloads(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoMaxDownloads>())
{
    ui->setupUi(this);
}

TfoMaxDownloads::~TfoMaxDownloads() = default;

QSpinBox *TfoMaxDownloads::DownSpin() const
{
    return ui->DownSpin;
}
