#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

namespace Ui {
class TOptionsHttpPage;
}

// The HTTP page: what the HTTP protocol plug-in reads from "DownHttp".
class TOptionsHttpPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsHttpPage(TfoOptions *owner);
    ~TOptionsHttpPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    // The user agent when none was stored.
    static const QString DefaultUserAgent;

private:
    std::unique_ptr<Ui::TOptionsHttpPage> ui;
    RetryFields m_retry;
    SplitFields m_split;
};
