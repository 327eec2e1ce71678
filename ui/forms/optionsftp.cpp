#include "ui/forms/optionsftp.h"

#include "core/options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {
const QString Section = QStringLiteral("DownFtp");
}

TOptionsFtpPage::TOptionsFtpPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Ftp"))
{
    QGroupBox *g = addGroup(tr("FTP Options "));
    QGridLayout *grid = addGrid(g);
    m_ascii = addEdit(grid, tr("Use &ASCII mode for "), QStringLiteral("FtpAscii"));
    m_anonEmail = addEdit(grid, tr("Anon Email"), QStringLiteral("AnonEmail"));
    m_passive = addCheck(g, QStringLiteral("FtpPassive"), tr("Use passive &mode"));
    m_retry = addRetryFields(g,
                             {QStringLiteral("RetryFtp"), QStringLiteral("RetryFtpValue"), QStringLiteral("UnlimitedFtp"),
                              QStringLiteral("FtpTimeOut"), QStringLiteral("FtpTimeOutVal")},
                             30000000);
    m_split = addSplitFields(g, QStringLiteral("FtpSplit"), QStringLiteral("FtpSplitMin"));
    finish();
}

void TOptionsFtpPage::ReadSettings(TOptions &options)
{
    m_ascii->setText(options.GetSectionStr(Section, QStringLiteral("Ascii"), QStringLiteral(".txt,.htm,.html")));
    m_passive->setChecked(options.GetSectionBool(Section, QStringLiteral("Passive"), true));
    m_anonEmail->setText(options.GetStr(optAnonEmail));
    m_retry.Read(options, Section);
    m_split.Read(options, Section);
}

void TOptionsFtpPage::WriteSettings(TOptions &options)
{
    options.SetSectionStr(Section, QStringLiteral("Ascii"), m_ascii->text());
    options.SetSectionBool(Section, QStringLiteral("Passive"), m_passive->isChecked());
    options.SetStr(optAnonEmail, m_anonEmail->text());
    m_retry.Write(options, Section);
    m_split.Write(options, Section);
}
