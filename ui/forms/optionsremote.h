#pragma once

#include "ui/forms/optionspage.h"

#include <memory>

class TOptionsElementList;
class TOptionsPatternList;
class TPathEdit;

// The three pages of the section "Remote": the remote server, the mail
// accounts whose command mails drive the program, and the spam rules
// applied to those accounts. The mail page writes the whole section, in
// its stored order, since it comes last of the three.

class TOptionsSpamPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsSpamPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    // The rules are written with the rest of "Remote" by the mail page.
    void WriteSettings(TOptions &) override {}

    TOptionsPatternList *SpamBox() const { return m_spam; }

private slots:
    void SpamAddButtonClick();

private:
    TOptionsPatternList *m_spam;
};

class TOptionsRemotePage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsRemotePage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    // Written by the mail page, first in the section.
    void WriteSettings(TOptions &) override {}
    void WriteRemote(TOptions &options) const;

    static constexpr int DefaultPort = 81;

private:
    QLineEdit *m_login;
    QLineEdit *m_password;
    QCheckBox *m_enabled;
    QSpinBox *m_port;
    TPathEdit *m_php;
    TPathEdit *m_root;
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
    std::unique_ptr<TOptionsElementList> m_accounts;
    QLineEdit *m_server;
    QSpinBox *m_port;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_apop;
    // "PopOthers", "PopSivano", "PopDelete", "PopSpam", in the stored order.
    QList<QCheckBox *> m_commands;
    QCheckBox *m_available;
    QSpinBox *m_minutes;
    QCheckBox *m_notify;
};
