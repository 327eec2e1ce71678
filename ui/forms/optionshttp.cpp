#include "ui/forms/optionshttp.h"

#include "core/options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QSpinBox>

namespace {
const QString Section = QStringLiteral("DownHttp");
}

const QString TOptionsHttpPage::DefaultUserAgent = QStringLiteral("Sivano (https://sivano.example.org)");

TOptionsHttpPage::TOptionsHttpPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Http"))
{
    QGroupBox *g = addGroup(tr("HTTP Options "));
    m_retry = addRetryFields(g,
                             {QStringLiteral("RetryDownloads"), QStringLiteral("RetryCount"),
                              QStringLiteral("UnlimitedRetry"), QStringLiteral("HttpTimeout"),
                              QStringLiteral("HttpTimeOutVal")},
                             3000000);
    m_cookies = addCheck(g, QStringLiteral("EnableCookies"), tr("Enable &Cookies"));
    m_ieCookies = addCheck(g, QStringLiteral("IECookies"), tr("Reuse cookies the browser hands over"));
    QGridLayout *grid = addGrid(g);
    m_userAgent = new QComboBox(g);
    m_userAgent->setObjectName(QStringLiteral("UserAgent"));
    m_userAgent->setEditable(true);
    m_userAgent->setInsertPolicy(QComboBox::NoInsert);
    m_userAgent->addItems({QStringLiteral("Sivano"), QStringLiteral("Internet Explorer 5.0"),
                           QStringLiteral("Internet Explorer 5.5"), QStringLiteral("Internet Explorer 6.0"),
                           QStringLiteral("Netscape 6.0"), QStringLiteral("Netscape 6.1"), QStringLiteral("Netscape 6.2"),
                           QStringLiteral("Opera 5.0"), QStringLiteral("Opera 6.0"), QStringLiteral("Lynx")});
    addField(grid, tr("User Agent"), m_userAgent);
    m_split = addSplitFields(g, QStringLiteral("HttpSplit"), QStringLiteral("HttpSplitMin"));
    m_correctness = addCheck(g, QStringLiteral("HttpCorrectness"),
                             tr("Check well known extensions against html redirections  "));
    finish();
}

void TOptionsHttpPage::ReadSettings(TOptions &options)
{
    m_retry.Read(options, Section);
    m_cookies->setChecked(options.GetSectionBool(Section, QStringLiteral("EnableCookie"), true));
    m_ieCookies->setChecked(options.GetSectionBool(Section, QStringLiteral("IECookies"), true));
    m_userAgent->setEditText(options.GetSectionStr(Section, QStringLiteral("UserAgent"), DefaultUserAgent));
    m_split.Read(options, Section);
    m_correctness->setChecked(options.GetSectionBool(Section, QStringLiteral("Correctness"), true));
}

void TOptionsHttpPage::WriteSettings(TOptions &options)
{
    m_retry.Write(options, Section);
    options.SetSectionBool(Section, QStringLiteral("EnableCookie"), m_cookies->isChecked());
    options.SetSectionBool(Section, QStringLiteral("IECookies"), m_ieCookies->isChecked());
    options.SetSectionStr(Section, QStringLiteral("UserAgent"), m_userAgent->currentText());
    m_split.Write(options, Section);
    options.SetSectionBool(Section, QStringLiteral("Correctness"), m_correctness->isChecked());
}
