#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

class TOptionsElementList;

namespace Ui {
class TOptionsNntpPage;
}

// The NNTP page: "DownNntp", the news spool and the list of news servers
// ("NntpHosts"), edited on copies until OK.
class TOptionsNntpPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsNntpPage(TfoOptions *owner);
    ~TOptionsNntpPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    TOptionsElementList &Hosts() const { return *m_hosts; }

    static constexpr int NewServerPort = 119;

private slots:
    void NntpHostChange();
    void NntpPortChange();
    void BUSpeedButton5Click();
    void BUSpeedButton6Click();

private:
    std::unique_ptr<Ui::TOptionsNntpPage> ui;
    TOptions *m_options = nullptr;
    RetryFields m_retry;
    std::unique_ptr<TOptionsElementList> m_hosts;
};
