#pragma once

#include "plugins/explorer/explorerdialog.h"
#include "plugins/explorer/kitnamespace.h"

#include <memory>

namespace Ui {
class TfoFtpLogin;
}

namespace SIVANO_EXPLORER_NS {

struct TSiteKind;

// The connect dialog: a host with its login data, and a port for FTP. The
// explorer reads the boxes after OK.
class TfoFtpLogin : public TExplorerDialog
{
    Q_OBJECT

public:
    explicit TfoFtpLogin(const TSiteKind &kind, QWidget *owner = nullptr);
    ~TfoFtpLogin() override;

    QString HostText() const;
    qint32 Port() const;
    QString Login() const;
    QString Password() const;

private:
    std::unique_ptr<Ui::TfoFtpLogin> ui;
    bool m_hasPort = true;
};

// The web explorer's connect dialog: the same without the port.
class TfoHttpLogin : public TfoFtpLogin
{
    Q_OBJECT

public:
    explicit TfoHttpLogin(QWidget *owner = nullptr);
};

} // namespace SIVANO_EXPLORER_NS
