#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

class TOptionsElementList;
class TOptionsPatternList;

namespace Ui {
class TOptionsMailPage;
class TOptionsRemotePage;
class TOptionsSpamPage;
}

// The three pages of the section "Remote": the remote server, the mail
// accounts whose command mails drive the program, and the spam rules
// applied to those accounts. The mail page writes the whole section, in
// its stored order, since it comes last of the three.

class TOptionsSpamPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSpamPage(TfoOptions *owner);
    ~TOptionsSpamPage() override;
    void ReadSettings(TOptions &options) override;
    // The rules are written with the rest of "Remote" by the mail page.
    void WriteSettings(TOptions &) override {}

    TOptionsPatternList *SpamBox() const;

private slots:
    void SpamAddButtonClick();

private:
    std::unique_ptr<Ui::TOptionsSpamPage> ui;
};

class TOptionsRemotePage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsRemotePage(TfoOptions *owner);
    ~TOptionsRemotePage() override;
    void ReadSettings(TOptions &options) override;
    // Written by the mail page, first in the section.
    void WriteSettings(TOptions &) override {}
    void WriteRemote(TOptions &options) const;

    static constexpr int DefaultPort = 81;

private:
    std::unique_ptr<Ui::TOptionsRemotePage> ui;
};

class TOptionsMailPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsMailPage(TfoOptions *owner);
    ~TOptionsMailPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    TOptionsElementList &Accounts() const { return *m_accounts; }

    static constexpr int NewAccountPort = 110;

private slots:
    void PopAccountsChange();
    void PopServerChange();
    void BUSpeedButton7Click();
    void BUSpeedButton8Click();

private:
    std::unique_ptr<Ui::TOptionsMailPage> ui;
    std::unique_ptr<TOptionsElementList> m_accounts;
    // "PopOthers", "PopSivano", "PopDelete", "PopSpam", in the stored order.
    QList<QCheckBox *> m_commands;
};
