#pragma once

#include "ui/forms/optionspage.h"

// The HTTP page: what the HTTP protocol plug-in reads from "DownHttp".
class TOptionsHttpPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHttpPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    // The user agent when none was stored.
    static const QString DefaultUserAgent;

private:
    RetryFields m_retry;
    QCheckBox *m_cookies;
    QCheckBox *m_ieCookies;
    QComboBox *m_userAgent;
    SplitFields m_split;
    QCheckBox *m_correctness;
};
