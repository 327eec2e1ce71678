#include "ui/forms/optionsnntp.h"

#include "base/utils.h"
#include "base/xmldocument.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/controls/pathedit.h"
#include "ui/forms/optionselementlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {
const QString Section = QStringLiteral("DownNntp");
const QString MaxId = QStringLiteral("MaxId");
} // namespace

TOptionsNntpPage::TOptionsNntpPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Nntp"))
{
    QGroupBox *g = addGroup(tr("NNTP Options "));
    QGridLayout *grid = addGrid(g);
    m_spool = new TPathEdit(TPathEdit::Folder, g);
    m_spool->setObjectName(QStringLiteral("NntpSpool"));
    addField(grid, tr("Spool"), m_spool);
    m_retry = addRetryFields(g,
                             {QStringLiteral("RetryNntp"), QStringLiteral("RetryNntpValue"),
                              QStringLiteral("UnlimitedNntp"), QStringLiteral("NntpTimeout"),
                              QStringLiteral("NntpTimeoutVal")},
                             3000000);

    QGroupBox *h = addGroup(tr("NNTP Hosts "));
    QGridLayout *fields = addGrid(h);
    const ListField list = addListField(fields, tr("Host"), QStringLiteral("NntpHost"),
                                        QStringLiteral("BUSpeedButton5"), QStringLiteral("BUSpeedButton6"));
    m_hosts = std::make_unique<TOptionsElementList>(list.List, QStringLiteral("Name"), false);
    m_name = addEdit(fields, tr("Name"), QStringLiteral("NntpName"));
    m_address = addEdit(fields, tr("Address"), QStringLiteral("NntpAddress"));
    m_port = makeSpin(QStringLiteral("NntpPort"), 1, 65535);
    addField(fields, tr("Port"), m_port);
    m_user = addEdit(fields, tr("Username"), QStringLiteral("NntpUser"));
    m_pass = addEdit(fields, tr("Password"), QStringLiteral("NntpPass"), true);
    finish();

    connect(list.List, &QComboBox::currentIndexChanged, this, &TOptionsNntpPage::NntpHostChange);
    connect(list.Add, &QToolButton::clicked, this, &TOptionsNntpPage::BUSpeedButton5Click);
    connect(list.Remove, &QToolButton::clicked, this, &TOptionsNntpPage::BUSpeedButton6Click);
    for (QLineEdit *edit : {m_name, m_address, m_user, m_pass})
        connect(edit, &QLineEdit::textChanged, this, &TOptionsNntpPage::NntpPortChange);
    connect(m_port, &QSpinBox::valueChanged, this, &TOptionsNntpPage::NntpPortChange);
    NntpHostChange();
}

TOptionsNntpPage::~TOptionsNntpPage() = default;

void TOptionsNntpPage::ReadSettings(TOptions &options)
{
    m_options = &options;
    m_spool->setText(options.GetStr(optNntpSpool));
    m_retry.Read(options, Section);
    m_hosts->Load(options.GetNntpHosts(), QStringLiteral("Host"));
    m_hosts->SelectFirst();
}

void TOptionsNntpPage::WriteSettings(TOptions &options)
{
    options.SetStr(optNntpSpool, m_spool->text());
    m_retry.Write(options, Section);
    // The attributes of the section, "MaxId" among them, stay.
    XmlElement *section = options.GetNntpHosts();
    section->clearChildren();
    m_hosts->SaveTo(section);
}

void TOptionsNntpPage::NntpHostChange()
{
    setUpdating(true);
    const XmlElement *host = m_hosts->Current();
    for (QWidget *field : std::initializer_list<QWidget *>{m_name, m_address, m_port, m_user, m_pass})
        field->setEnabled(host != nullptr);
    if (host) {
        SetSpin(m_port, host->intAttribute(QStringLiteral("Port"), 0));
        m_user->setText(host->attribute(QStringLiteral("User")));
        m_pass->setText(TSUtils::Unscramble(host->attribute(QStringLiteral("Pass"))));
        m_address->setText(host->attribute(QStringLiteral("Address")));
        m_name->setText(host->attribute(QStringLiteral("Name")));
    }
    setUpdating(false);
}

void TOptionsNntpPage::NntpPortChange()
{
    XmlElement *host = m_hosts->Current();
    if (updating() || !host)
        return;
    host->setIntAttribute(QStringLiteral("Port"), m_port->value());
    host->setAttribute(QStringLiteral("User"), m_user->text());
    host->setAttribute(QStringLiteral("Pass"), TSUtils::Scramble(m_pass->text()));
    host->setAttribute(QStringLiteral("Address"), m_address->text());
    host->setAttribute(QStringLiteral("Name"), m_name->text());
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
    const qint64 id = section->intAttribute(MaxId, 0) + 1;
    host->setIntAttribute(QStringLiteral("Id"), id);
    section->setIntAttribute(MaxId, id);
    m_hosts->Append(std::move(host));
    NntpHostChange();
}

void TOptionsNntpPage::BUSpeedButton6Click()
{
    m_hosts->RemoveCurrent();
    NntpHostChange();
}
