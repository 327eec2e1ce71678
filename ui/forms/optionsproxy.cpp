#include "ui/forms/optionsproxy.h"

#include "base/xmldocument.h"
#include "core/options.h"
#include "core/strings.h"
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
const QString NameAttr = QStringLiteral("Name");
const QString HostAttr = QStringLiteral("Host");
const QString PortAttr = QStringLiteral("Port");
const QString UserAttr = QStringLiteral("User");
const QString PassAttr = QStringLiteral("Pass");
const QString AuthAttr = QStringLiteral("Authentication");
const QString TypeAttr = QStringLiteral("Type");
const QString Ntlm = QStringLiteral("NTLM");
} // namespace

const QStringList TOptionsProxyPage::FtpLoginMethods = {
    QStringLiteral("USER user@hostname"), QStringLiteral("SITE with logon"), QStringLiteral("OPEN"),
    QStringLiteral("USER@FIREWALLUSER@HOSTNAME"), QStringLiteral("USER PASS USER PASS")};

TOptionsProxyPage::TOptionsProxyPage(TfoOptions *owner, Kind kind)
    : TOptionsPage(owner, kind == Http ? QStringLiteral("HttpProxy") : QStringLiteral("FtpProxy"))
    , m_kind(kind)
{
    const QString prefix = kind == Http ? QStringLiteral("Http") : QStringLiteral("Ftp");
    QGroupBox *g = addGroup(kind == Http ? tr("HTTP Proxy  ") : tr("FTP Proxy  "));
    QGridLayout *grid = addGrid(g);
    const ListField list = addListField(
        grid, tr("Host"), prefix + QStringLiteral("Proxies"),
        kind == Http ? QStringLiteral("BUSpeedButton1") : QStringLiteral("BUSpeedButton3"),
        kind == Http ? QStringLiteral("BUSpeedButton2") : QStringLiteral("BUSpeedButton4"));
    m_proxies = std::make_unique<TOptionsElementList>(list.List, NameAttr, true);
    m_name = addEdit(grid, tr("Name"), prefix + QStringLiteral("Name"));
    m_host = addEdit(grid, tr("Address"), prefix + QStringLiteral("Host"));
    m_port = makeSpin(prefix + QStringLiteral("ProxyPort"), 1, 65535);
    addField(grid, tr("Port"), m_port);
    m_user = addEdit(grid, tr("Username"), prefix + QStringLiteral("ProxyUser"));
    m_pass = addEdit(grid, tr("Password"), prefix + QStringLiteral("ProxyPass"), true);
    if (kind == Http) {
        m_ntlm = addCheck(g, QStringLiteral("HttpProxyNTLM"), tr("Use NTLM Authentication"));
        connect(m_ntlm, &QCheckBox::toggled, this, &TOptionsProxyPage::ProxyPortChange);
    } else {
        m_type = new QComboBox(g);
        m_type->setObjectName(QStringLiteral("FtpProxyType"));
        m_type->addItems(FtpLoginMethods);
        addField(grid, tr("Type"), m_type);
        connect(m_type, &QComboBox::currentIndexChanged, this, &TOptionsProxyPage::ProxyPortChange);
    }
    finish();

    connect(list.List, &QComboBox::currentIndexChanged, this, &TOptionsProxyPage::ProxiesChange);
    connect(list.Add, &QToolButton::clicked, this, &TOptionsProxyPage::AddClick);
    connect(list.Remove, &QToolButton::clicked, this, &TOptionsProxyPage::DeleteClick);
    for (QLineEdit *edit : {m_name, m_host, m_user, m_pass})
        connect(edit, &QLineEdit::textChanged, this, &TOptionsProxyPage::ProxyPortChange);
    connect(m_port, &QSpinBox::valueChanged, this, &TOptionsProxyPage::ProxyPortChange);
    ProxiesChange();
}

TOptionsProxyPage::~TOptionsProxyPage() = default;

QString TOptionsProxyPage::childName() const
{
    return m_kind == Http ? QStringLiteral("Http") : QStringLiteral("Ftp");
}

void TOptionsProxyPage::ReadSettings(TOptions &options)
{
    const XmlElement *child = options.GetProxies()->child(childName());
    m_proxies->Load(child, QStringLiteral("Proxy"));
    if (child)
        m_proxies->SelectText(child->attribute(QStringLiteral("Current")));
    ProxiesChange();
}

void TOptionsProxyPage::WriteSettings(TOptions &options)
{
    XmlElement *proxies = options.GetProxies();
    if (XmlElement *old = proxies->child(childName()))
        proxies->removeChild(old);
    XmlElement *child = proxies->addChild(childName());
    m_proxies->SaveTo(child);
    child->setAttribute(QStringLiteral("Current"), m_proxies->CurrentText());
}

void TOptionsProxyPage::ProxiesChange()
{
    setUpdating(true);
    const XmlElement *proxy = m_proxies->Current();
    QList<QWidget *> fields = {m_name, m_host, m_port, m_user, m_pass};
    fields.append(m_kind == Http ? static_cast<QWidget *>(m_ntlm) : static_cast<QWidget *>(m_type));
    for (QWidget *field : fields)
        field->setEnabled(proxy != nullptr);
    if (proxy) {
        SetSpin(m_port, proxy->intAttribute(PortAttr, 0));
        m_user->setText(proxy->attribute(UserAttr));
        m_pass->setText(proxy->attribute(PassAttr));
        m_host->setText(proxy->attribute(HostAttr));
        m_name->setText(proxy->attribute(NameAttr));
        if (m_ntlm) {
            m_ntlm->setChecked(proxy->attribute(AuthAttr) == Ntlm);
        } else {
            const qint64 type = proxy->intAttribute(TypeAttr, -1);
            m_type->setCurrentIndex(type >= 0 && type < m_type->count() ? int(type) : 0);
        }
    }
    setUpdating(false);
}

void TOptionsProxyPage::ProxyPortChange()
{
    XmlElement *proxy = m_proxies->Current();
    if (updating() || !proxy)
        return;
    proxy->clearAttributes();
    proxy->setAttribute(NameAttr, m_name->text());
    if (m_kind == Http)
        proxy->setAttribute(HostAttr, m_host->text());
    proxy->setIntAttribute(PortAttr, m_port->value());
    if (!m_user->text().isEmpty())
        proxy->setAttribute(UserAttr, m_user->text());
    if (!m_pass->text().isEmpty())
        proxy->setAttribute(PassAttr, m_pass->text());
    if (m_kind == Http) {
        if (m_ntlm->isChecked())
            proxy->setAttribute(AuthAttr, Ntlm);
    } else {
        proxy->setIntAttribute(TypeAttr, m_type->currentIndex());
        proxy->setAttribute(HostAttr, m_host->text());
    }
    m_proxies->UpdateCurrentText();
}

void TOptionsProxyPage::AddClick()
{
    auto proxy = std::make_unique<XmlElement>(QStringLiteral("Proxy"));
    // The empty entry counts; "Current" and the random pick find proxies by
    // name, so a new one never repeats one.
    proxy->setAttribute(NameAttr, m_proxies->UniqueName(QStringLiteral("Proxy"), m_proxies->box()->count()));
    proxy->setAttribute(HostAttr, Strings::AddProxy);
    proxy->setIntAttribute(PortAttr, m_kind == Http ? 80 : 21);
    proxy->setAttribute(UserAttr, QString());
    proxy->setAttribute(PassAttr, QString());
    m_proxies->Append(std::move(proxy));
    ProxiesChange();
}

void TOptionsProxyPage::DeleteClick()
{
    if (m_proxies->RemoveCurrent())
        ProxiesChange();
}
