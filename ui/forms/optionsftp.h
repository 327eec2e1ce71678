#pragma once

#include "ui/forms/optionspage.h"

// The FTP page: what the FTP protocol plug-in reads from "DownFtp", and the
// password of anonymous logins.
class TOptionsFtpPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsFtpPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    QLineEdit *m_ascii;
    QCheckBox *m_passive;
    QLineEdit *m_anonEmail;
    RetryFields m_retry;
    SplitFields m_split;
};
