#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;
class TOptionsElementList;

namespace Ui {
class TOptionsFtpProxyPage;
class TOptionsHttpProxyPage;
}

// The HTTP proxies page and the FTP proxies page: one child of "Proxies"
// each ("Http" or "Ftp"), its proxies edited on copies until OK, and the
// one in use ("Current"). The list starts with an empty entry: no proxy.
// The two pages differ only in the port of a new proxy, the NTLM box (HTTP)
// and the login method (FTP).
class TOptionsProxyPage : public TOptionsPage
{
    Q_OBJECT
public:
    enum Kind { Http, Ftp };

    TOptionsProxyPage(TfoOptions *owner, Kind kind);
    ~TOptionsProxyPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    TOptionsElementList &Proxies() const { return *m_proxies; }

private slots:
    // HttpProxiesCloseUp and FtpProxiesChange.
    void ProxiesChange();
    // HttpProxyPortChange and FtpProxyPortChange.
    void ProxyPortChange();
    // BUSpeedButton1Click and BUSpeedButton3Click.
    void AddClick();
    // BUSpeedButton2Click and BUSpeedButton4Click.
    void DeleteClick();

private:
    QString childName() const;

    Kind m_kind;
    // The form of the page's kind; the other stays null. Its controls are
    // named after the kind ("HttpName", "FtpName"), hence two forms.
    std::unique_ptr<Ui::TOptionsHttpProxyPage> m_httpUi;
    std::unique_ptr<Ui::TOptionsFtpProxyPage> m_ftpUi;
    std::unique_ptr<TOptionsElementList> m_proxies;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_pass = nullptr;
    QCheckBox *m_ntlm = nullptr;
    QComboBox *m_type = nullptr;
};
