#include "ui/forms/optionsftp.h"

#include "core/options.h"

#include "ui_optionsftp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {
const QString Section = QStringLiteral("DownFtp");
}

TOptionsFtpPage::TOptionsFtpPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsFtpPage>())
{
    ui->setupUi(this);
    m_retry = {ui->RetryFtp, ui->RetryFtpValue, ui->UnlimitedFtp, ui->FtpTimeOut, ui->FtpTimeOutVal};
    m_retry.BindBoxes();
    m_split = {ui->FtpSplit, ui->FtpSplitMin};
}

TOptionsFtpPage::~TOptionsFtpPage() = default;

void TOptionsFtpPage::ReadSettings(TOptions &options)
{
    ui->FtpAscii->setText(options.GetSectionStr(Section, QStringLiteral("Ascii"), QStringLiteral(".txt,.htm,.html")));
    ui->FtpPassive->setChecked(options.GetSectionBool(Section, QStringLiteral("Passive"), true));
    ui->AnonEmail->setText(options.GetStr(optAnonEmail));
    m_retry.Read(options, Section);
    m_split.Read(options, Section);
}

void TOptionsFtpPage::WriteSettings(TOptions &options)
{
    options.SetSectionStr(Section, QStringLiteral("Ascii"), ui->FtpAscii->text());
    options.SetSectionBool(Section, QStringLiteral("Passive"), ui->FtpPassive->isChecked());
    options.SetStr(optAnonEmail, ui->AnonEmail->text());
    m_retry.Write(options, Section);
    m_split.Write(options, Section);
}
