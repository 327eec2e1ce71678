/*
 * Edits the news spool path, the "DownNntp" retry settings and the server list under the options'
 * NNTP hosts element. The servers are element copies in a TOptionsElementList over the host combo.
 * Selecting a server fills the fields in NntpHostChange with the updating flag set, and each field
 * edit lands in NntpPortChange, which writes every field back into the selected copy.
 * WriteSettings replaces the section's children with the copies, so server edits reach the
 * settings only on OK; the MaxId counter is the exception.
 */
#include "ui/forms/optionsnntp.h"

#include "base/utils.h"
#include "base/xmldocument.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/controls/pathedit.h"
#include "ui/forms/optionselementlist.h"

#include "ui_optionsnntp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {
const QString NntpSection = QStringLiteral("DownNntp");
const QString MaxId = QStringLiteral("MaxId");
} // namespace

TOptionsNntpPage::TOptionsNntpPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsNntpPage>())
{
    ui->setupUi(this);
    m_retry = {ui->RetryNntp, ui->RetryNntpValue, ui->UnlimitedNntp, ui->NntpTimeout, ui->NntpTimeoutVal};
    m_retry.BindBoxes();
    // There is no empty entry, so every row is a server and Current is null only when nothing is
    // selected.
    m_hosts = std::make_unique<TOptionsElementList>(ui->NntpHost, QStringLiteral("Name"), false);

    connect(ui->NntpHost, &QComboBox::currentIndexChanged, this, &TOptionsNntpPage::NntpHostChange);
    connect(ui->BUSpeedButton5, &QToolButton::clicked, this, &TOptionsNntpPage::BUSpeedButton5Click);
    connect(ui->BUSpeedButton6, &QToolButton::clicked, this, &TOptionsNntpPage::BUSpeedButton6Click);
    for (QLineEdit *edit : {ui->NntpName, ui->NntpAddress, ui->NntpUser, ui->NntpPass})
        connect(edit, &QLineEdit::textChanged, this, &TOptionsNntpPage::NntpPortChange);
    connect(ui->NntpPort, &QSpinBox::valueChanged, this, &TOptionsNntpPage::NntpPortChange);
    // Run once here so the fields start disabled, since no server is selected yet.
    NntpHostChange();
}

TOptionsNntpPage::~TOptionsNntpPage() = default;

void TOptionsNntpPage::ReadSettings(TOptions &options)
{
    // Kept for the add button, which draws the next id from the hosts section.
    m_options = &options;
    ui->NntpSpool->setText(options.GetStr(optNntpSpool));
    m_retry.Read(options, NntpSection);
    m_hosts->Load(options.GetNntpHosts(), QStringLiteral("Host"));
    // Forces the field refresh even when the selected index was already 0.
    m_hosts->SelectFirst();
}

void TOptionsNntpPage::WriteSettings(TOptions &options)
{
    options.SetStr(optNntpSpool, ui->NntpSpool->text());
    m_retry.Write(options, NntpSection);
    // The attributes of the section, "MaxId" among them, stay.
    XmlElement *section = options.GetNntpHosts();
    section->clearChildren();
    m_hosts->SaveTo(section);
}

void TOptionsNntpPage::NntpHostChange()
{
    // The flag stops the change signals fired by the setters below from writing half-filled values
    // into the copy.
    setUpdating(true);
    const XmlElement *host = m_hosts->Current();
    for (QWidget *field : std::initializer_list<QWidget *>{ui->NntpName, ui->NntpAddress, ui->NntpPort, ui->NntpUser, ui->NntpPass})
        field->setEnabled(host != nullptr);
    if (host) {
        // A missing port gives 0, which SetSpin then brings inside the spin's range.
        SetSpin(ui->NntpPort, host->intAttribute(QStringLiteral("Port"), 0));
        ui->NntpUser->setText(host->attribute(QStringLiteral("User")));
        // Passwords are stored scrambled; the field shows them plain, and NntpPortChange scrambles
        // them again.
        ui->NntpPass->setText(TSUtils::Unscramble(host->attribute(QStringLiteral("Pass"))));
        ui->NntpAddress->setText(host->attribute(QStringLiteral("Address")));
        ui->NntpName->setText(host->attribute(QStringLiteral("Name")));
    }
    setUpdating(false);
}

void TOptionsNntpPage::NntpPortChange()
{
    XmlElement *host = m_hosts->Current();
    if (updating() || !host)
        return;
    host->setIntAttribute(QStringLiteral("Port"), ui->NntpPort->value());
    host->setAttribute(QStringLiteral("User"), ui->NntpUser->text());
    host->setAttribute(QStringLiteral("Pass"), TSUtils::Scramble(ui->NntpPass->text()));
    host->setAttribute(QStringLiteral("Address"), ui->NntpAddress->text());
    host->setAttribute(QStringLiteral("Name"), ui->NntpName->text());
    // The name may have changed, so the combo row takes its text from the copy again.
    m_hosts->UpdateCurrentText();
}

void TOptionsNntpPage::BUSpeedButton5Click()
{
    if (!m_options)
        return;
    auto host = std::make_unique<XmlElement>(QStringLiteral("Host"));
    // Servers are addressed by name: a new one never repeats one.
    host->setAttribute(QStringLiteral("Name"), m_hosts->UniqueName(QStringLiteral("Host"), m_hosts->Count()));
    host->setAttribute(QStringLiteral("Address"), Strings::AddNntp);
    host->setIntAttribute(QStringLiteral("Port"), NewServerPort);
    host->setAttribute(QStringLiteral("User"), QString());
    host->setAttribute(QStringLiteral("Pass"), QString());
    host->setAttribute(QStringLiteral("File"), QString());
    // The number is taken at once, so that it is never handed out twice,
    // even when the dialog is cancelled.
    XmlElement *section = m_options->GetNntpHosts();
    // Example: MaxId 7 gives the new server id 8 and stores MaxId 8.
    const qint64 id = section->intAttribute(MaxId, 0) + 1;
    host->setIntAttribute(QStringLiteral("Id"), id);
    section->setIntAttribute(MaxId, id);
    m_hosts->Append(std::move(host));
    NntpHostChange();
}

void TOptionsNntpPage::BUSpeedButton6Click()
{
    // Refreshed again so a press with nothing selected, which removes nothing, still leaves the
    // fields consistent.
    m_hosts->RemoveCurrent();
    NntpHostChange();
}
