/*
 * Edits one list of proxies, HTTP or FTP, chosen by the Kind given at construction, which also
 * picks the form whose controls fill the shared field pointers. The proxies are XmlElement entries
 * in a TOptionsElementList. ReadSettings loads the kind's child of the Proxies element and selects
 * the entry named by its Current attribute; WriteSettings replaces that child with the list's
 * entries and the current name. ProxiesChange copies the selected entry into the fields while
 * updating() is set, and ProxyPortChange writes every field back into the entry on each edit,
 * skipping the changes that ProxiesChange itself causes.
 */
#include "ui/forms/optionsproxy.h"

#include "base/xmldocument.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/optionselementlist.h"

#include "ui_optionsftpproxy.h"
#include "ui_optionshttpproxy.h"

#include <QCheckBox>
#include <QComboBox>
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
// Written as the Authentication attribute when the NTLM box is ticked; reading compares the
// attribute to it exactly.
const QString Ntlm = QStringLiteral("NTLM");
} // namespace

TOptionsProxyPage::TOptionsProxyPage(TfoOptions *owner, Kind kind)
    : TOptionsPage(owner)
    , m_kind(kind)
{
    // Filled by one of the two branches below, so the connections after them work for both kinds.
    QComboBox *list = nullptr;
    QToolButton *add = nullptr;
    QToolButton *remove = nullptr;
    if (kind == Http) {
        m_httpUi = std::make_unique<Ui::TOptionsHttpProxyPage>();
        m_httpUi->setupUi(this);
        const Ui::TOptionsHttpProxyPage &ui = *m_httpUi;
        list = ui.HttpProxies;
        add = ui.BUSpeedButton1;
        remove = ui.BUSpeedButton2;
        m_name = ui.HttpName;
        m_host = ui.HttpHost;
        m_port = ui.HttpProxyPort;
        m_user = ui.HttpProxyUser;
        m_pass = ui.HttpProxyPass;
        m_ntlm = ui.HttpProxyNTLM;
        // Only the HTTP form has the NTLM box; m_type stays null for this kind.
        connect(m_ntlm, &QCheckBox::toggled, this, &TOptionsProxyPage::ProxyPortChange);
    } else {
        m_ftpUi = std::make_unique<Ui::TOptionsFtpProxyPage>();
        m_ftpUi->setupUi(this);
        const Ui::TOptionsFtpProxyPage &ui = *m_ftpUi;
        list = ui.FtpProxies;
        add = ui.BUSpeedButton3;
        remove = ui.BUSpeedButton4;
        m_name = ui.FtpName;
        m_host = ui.FtpHost;
        m_port = ui.FtpProxyPort;
        m_user = ui.FtpProxyUser;
        m_pass = ui.FtpProxyPass;
        m_type = ui.FtpProxyType;
        // Only the FTP form has the login method box; m_ntlm stays null, and ProxiesChange tests
        // it to tell the kinds apart.
        connect(m_type, &QComboBox::currentIndexChanged, this, &TOptionsProxyPage::ProxyPortChange);
    }
    // Each entry appears in the combo box under its Name attribute.
    m_proxies = std::make_unique<TOptionsElementList>(list, NameAttr, true);

    connect(list, &QComboBox::currentIndexChanged, this, &TOptionsProxyPage::ProxiesChange);
    connect(add, &QToolButton::clicked, this, &TOptionsProxyPage::AddClick);
    connect(remove, &QToolButton::clicked, this, &TOptionsProxyPage::DeleteClick);
    for (QLineEdit *edit : {m_name, m_host, m_user, m_pass})
        connect(edit, &QLineEdit::textChanged, this, &TOptionsProxyPage::ProxyPortChange);
    connect(m_port, &QSpinBox::valueChanged, this, &TOptionsProxyPage::ProxyPortChange);
    // Sets the fields' enabled state before any settings are read.
    ProxiesChange();
}

TOptionsProxyPage::~TOptionsProxyPage() = default;

QString TOptionsProxyPage::childName() const
{
    return m_kind == Http ? QStringLiteral("Http") : QStringLiteral("Ftp");
}

void TOptionsProxyPage::ReadSettings(TOptions &options)
{
    // The child may be missing; Load then receives null and no Current name is selected.
    const XmlElement *child = options.GetProxies()->child(childName());
    m_proxies->Load(child, QStringLiteral("Proxy"));
    if (child)
        m_proxies->SelectText(child->attribute(QStringLiteral("Current")));
    ProxiesChange();
}

void TOptionsProxyPage::WriteSettings(TOptions &options)
{
    XmlElement *proxies = options.GetProxies();
    // The old child is removed and a fresh one added, so entries deleted on the page do not remain
    // in the options.
    if (XmlElement *old = proxies->child(childName()))
        proxies->removeChild(old);
    XmlElement *child = proxies->addChild(childName());
    m_proxies->SaveTo(child);
    child->setAttribute(QStringLiteral("Current"), m_proxies->CurrentText());
}

void TOptionsProxyPage::ProxiesChange()
{
    // Filling the fields fires their change signals; the updating flag makes ProxyPortChange
    // ignore them so the entry is not rewritten from half-filled fields.
    setUpdating(true);
    const XmlElement *proxy = m_proxies->Current();
    // With no current proxy every field is disabled and keeps whatever text it had.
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
            // A missing Type reads as -1, and that or an out-of-range value, such as 7 in a box
            // with fewer items, falls back to index 0.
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
    // The attributes are rebuilt from the fields, so an empty user or password and an unticked
    // NTLM box leave no attribute at all.
    proxy->clearAttributes();
    proxy->setAttribute(NameAttr, m_name->text());
    // HTTP writes Host here while FTP writes it after Type below, so the attribute order differs
    // between the kinds.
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
    // Keeps the combo box text in step with an edited name.
    m_proxies->UpdateCurrentText();
}

void TOptionsProxyPage::AddClick()
{
    auto proxy = std::make_unique<XmlElement>(QStringLiteral("Proxy"));
    // The empty entry counts; "Current" and the random pick find proxies by
    // name, so a new one never repeats one.
    proxy->setAttribute(NameAttr, m_proxies->UniqueName(QStringLiteral("Proxy"), m_proxies->box()->count()));
    // Strings::AddProxy is the host until the user types one; the port is 80 for HTTP and 21 for
    // FTP.
    proxy->setAttribute(HostAttr, Strings::AddProxy);
    proxy->setIntAttribute(PortAttr, m_kind == Http ? 80 : 21);
    // Empty User and Pass are set here, though ProxyPortChange drops them on the first edit.
    proxy->setAttribute(UserAttr, QString());
    proxy->setAttribute(PassAttr, QString());
    m_proxies->Append(std::move(proxy));
    ProxiesChange();
}

void TOptionsProxyPage::DeleteClick()
{
    // The fields are refreshed only when an entry was removed.
    if (m_proxies->RemoveCurrent())
        ProxiesChange();
}
