/*
 * Binds the FTP page's controls to the "DownFtp" section of the options and to the global
 * anonymous-login email option. The retry, time-out and split widgets are grouped into the shared
 * RetryFields and SplitFields helpers, which read and write their own keys in the same section.
 * ASCII extensions default to ".txt,.htm,.html" and passive mode defaults to on.
 */
#include "ui/forms/optionsftp.h"

#include "core/options.h"

#include "ui_optionsftp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {
const QString FtpSection = QStringLiteral("DownFtp");
}

TOptionsFtpPage::TOptionsFtpPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsFtpPage>())
{
    ui->setupUi(this);
    m_retry = {ui->RetryFtp, ui->RetryFtpValue, ui->UnlimitedFtp, ui->FtpTimeOut, ui->FtpTimeOutVal};
    // Binding must follow setupUi, since the helper only holds the widget pointers that setupUi
    // just created.
    m_retry.BindBoxes();
    m_split = {ui->FtpSplit, ui->FtpSplitMin};
}

TOptionsFtpPage::~TOptionsFtpPage() = default;

void TOptionsFtpPage::ReadSettings(TOptions &options)
{
    ui->FtpAscii->setText(options.GetSectionStr(FtpSection, QStringLiteral("Ascii"), QStringLiteral(".txt,.htm,.html")));
    ui->FtpPassive->setChecked(options.GetSectionBool(FtpSection, QStringLiteral("Passive"), true));
    ui->AnonEmail->setText(options.GetStr(optAnonEmail));
    m_retry.Read(options, FtpSection);
    m_split.Read(options, FtpSection);
}

void TOptionsFtpPage::WriteSettings(TOptions &options)
{
    options.SetSectionStr(FtpSection, QStringLiteral("Ascii"), ui->FtpAscii->text());
    options.SetSectionBool(FtpSection, QStringLiteral("Passive"), ui->FtpPassive->isChecked());
    options.SetStr(optAnonEmail, ui->AnonEmail->text());
    m_retry.Write(options, FtpSection);
    m_split.Write(options, FtpSection);
}
