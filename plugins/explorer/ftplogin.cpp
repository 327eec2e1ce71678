/*
 * Builds the connect dialog from its designer form, showing the port box only for site kinds with
 * ports, and hands the box contents to the caller after the dialog closes.
 */
#include "plugins/explorer/ftplogin.h"

#include "plugins/explorer/logpass.h"
#include "plugins/explorer/sitekind.h"

#include "ui_ftplogin.h"

namespace SIVANO_EXPLORER_NS {

TfoFtpLogin::TfoFtpLogin(const TSiteKind &kind, QWidget *owner)
    : TExplorerDialog(QStringLiteral("Explorer_Login"), owner)
    , ui(std::make_unique<Ui::TfoFtpLogin>())
    , m_hasPort(kind.HasPort)
{
    ui->setupUi(this);
    ui->lblPort->setVisible(kind.HasPort);
    ui->sePort->setVisible(kind.HasPort);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
}

TfoFtpLogin::~TfoFtpLogin() = default;

QString TfoFtpLogin::HostText() const
{
    // The host is trimmed; login and password are returned as typed.
    return ui->edHost->text().trimmed();
}

qint32 TfoFtpLogin::Port() const
{
    // Without a port box this returns the default FTP port, which is also what the web dialog
    // gives.
    return m_hasPort ? ui->sePort->value() : DefaultFtpPort;
}

QString TfoFtpLogin::Login() const
{
    return ui->edLogin->text();
}

QString TfoFtpLogin::Password() const
{
    return ui->edPassword->text();
}

TfoHttpLogin::TfoHttpLogin(QWidget *owner)
    : TfoFtpLogin(TSiteKind::Web(), owner)
{
    setObjectName(QStringLiteral("foHttpLogin"));
}

} // namespace SIVANO_EXPLORER_NS
