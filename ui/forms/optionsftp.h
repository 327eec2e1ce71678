#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

namespace Ui {
class TOptionsFtpPage;
}

// The FTP page: what the FTP protocol plug-in reads from "DownFtp", and the
// password of anonymous logins.
class TOptionsFtpPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsFtpPage(TfoOptions *owner);
    ~TOptionsFtpPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

private:
    std::unique_ptr<Ui::TOptionsFtpPage> ui;
    RetryFields m_retry;
    SplitFields m_split;
};
