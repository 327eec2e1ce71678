/*
 * Binds the HTTP page's controls to the "DownHttp" section. The shared helpers handle retry,
 * time-out and splitting, while the page itself handles two cookie switches, the user agent and
 * the correctness box. Reading and writing touch the same keys, and each Boolean here defaults to
 * true when it is unset.
 */
#include "ui/forms/optionshttp.h"

#include "base/useragent.h"
#include "core/options.h"

#include "ui_optionshttp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

namespace {
const QString HttpSection = QStringLiteral("DownHttp");
}

// Computed once at static initialization and used as the fallback when no user agent is stored.
const QString TOptionsHttpPage::DefaultUserAgent = TSUtils::DefaultUserAgent();

TOptionsHttpPage::TOptionsHttpPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsHttpPage>())
{
    ui->setupUi(this);
    m_retry = {ui->RetryDownloads, ui->RetryCount, ui->UnlimitedRetry, ui->HttpTimeout, ui->HttpTimeOutVal};
    m_retry.BindBoxes();
    m_split = {ui->HttpSplit, ui->HttpSplitMin};
}

TOptionsHttpPage::~TOptionsHttpPage() = default;

void TOptionsHttpPage::ReadSettings(TOptions &options)
{
    m_retry.Read(options, HttpSection);
    ui->EnableCookies->setChecked(options.GetSectionBool(HttpSection, QStringLiteral("EnableCookie"), true));
    ui->IECookies->setChecked(options.GetSectionBool(HttpSection, QStringLiteral("IECookies"), true));
    // setEditText puts the stored string into the editable field even when it is not one of the
    // combo's items.
    ui->UserAgent->setEditText(options.GetSectionStr(HttpSection, QStringLiteral("UserAgent"), DefaultUserAgent));
    m_split.Read(options, HttpSection);
    ui->HttpCorrectness->setChecked(options.GetSectionBool(HttpSection, QStringLiteral("Correctness"), true));
}

void TOptionsHttpPage::WriteSettings(TOptions &options)
{
    m_retry.Write(options, HttpSection);
    options.SetSectionBool(HttpSection, QStringLiteral("EnableCookie"), ui->EnableCookies->isChecked());
    options.SetSectionBool(HttpSection, QStringLiteral("IECookies"), ui->IECookies->isChecked());
    // currentText reads the edit field, so a typed agent is stored exactly as typed.
    options.SetSectionStr(HttpSection, QStringLiteral("UserAgent"), ui->UserAgent->currentText());
    m_split.Write(options, HttpSection);
    options.SetSectionBool(HttpSection, QStringLiteral("Correctness"), ui->HttpCorrectness->isChecked());
}
