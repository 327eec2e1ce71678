/*
 * Three option pages over the Remote section: each reads its own keys, but only the mail page
 * writes. TOptionsMailPage::WriteSettings reaches the server page and the spam page through
 * Owner->Page by node number, has the server page write its keys first, then writes the command
 * boxes, polling settings and the spam rules as comma text, and last replaces the PopAccounts
 * child with the accounts edited on the page. Accounts are XmlElement entries in a
 * TOptionsElementList: PopAccountsChange fills the fields under the updating flag and
 * PopServerChange writes each edit back. Passwords are stored through TSUtils::Scramble and shown
 * through Unscramble.
 */
#include "ui/forms/optionsremote.h"

#include "base/commatext.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/controls/pathedit.h"
#include "ui/forms/addspam.h"
#include "ui/forms/options.h"
#include "ui/forms/optionselementlist.h"
#include "ui/forms/formcontrols.h"
#include "ui/forms/optionspatterns.h"

#include "ui_optionsremote.h"
#include "ui_optionsremotepop.h"
#include "ui_optionsspams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

const QString RemoteSection = QStringLiteral("Remote");
// Option keys of the four command boxes, matched by position to m_commands; both lists must keep
// the same order and length.
const QStringList CommandValues = {QStringLiteral("PopOthers"), QStringLiteral("PopSivano"),
                                   QStringLiteral("PopDelete"), QStringLiteral("PopSpam")};
// Node numbers passed to Owner->Page so the mail page can reach the spam and server pages when it
// writes.
constexpr int SpamNode = 16;
constexpr int RemoteNode = 22;

} // namespace

// --- Spam rules ----------------------------------------------------------------

TOptionsSpamPage::TOptionsSpamPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsSpamPage>())
{
    ui->setupUi(this);
    // The same rule twice does no harm: no check for doubles.
    ui->SpamPatterns->Setup(QStringLiteral("SpamBox"), false);
    // Setup named the buttons after SpamBox; these calls give them names of their own.
    ui->SpamPatterns->AddButton()->setObjectName(QStringLiteral("SpamAddButton"));
    ui->SpamPatterns->RemoveButton()->setObjectName(QStringLiteral("SpamRemoveButton"));
    connect(ui->SpamPatterns, &TOptionsPatternList::addRequested, this, &TOptionsSpamPage::SpamAddButtonClick);
}

TOptionsSpamPage::~TOptionsSpamPage() = default;

TOptionsPatternList *TOptionsSpamPage::SpamBox() const
{
    return ui->SpamPatterns;
}

void TOptionsSpamPage::ReadSettings(TOptions &options)
{
    QStringList rules;
    // The stored rules are one comma text; blank items are dropped and the rest trimmed before
    // they fill the list.
    for (const QString &rule : CommaText::split(options.GetSectionStr(RemoteSection, QStringLiteral("PopSpamRules"), {})))
        if (!rule.trimmed().isEmpty())
            rules.append(rule.trimmed());
    ui->SpamPatterns->SetItems(rules);
}

void TOptionsSpamPage::SpamAddButtonClick()
{
    // The QPointer turns null if the dialog is destroyed while exec runs, so it is checked after
    // exec, and deleting a null pointer does nothing.
    QPointer<TfoAddSpam> dialog = new TfoAddSpam(this);
    if (dialog->exec() == QDialog::Accepted && dialog)
        ui->SpamPatterns->Add(dialog->Filter()->text());
    delete dialog.data();
}

// --- Remote server -------------------------------------------------------------

TOptionsRemotePage::TOptionsRemotePage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsRemotePage>())
{
    ui->setupUi(this);
}

TOptionsRemotePage::~TOptionsRemotePage() = default;

void TOptionsRemotePage::ReadSettings(TOptions &options)
{
    ui->RemoteLogin->setText(options.GetSectionStr(RemoteSection, QStringLiteral("Login"), {}));
    // The stored password is scrambled; the field shows it unscrambled and WriteRemote scrambles
    // it again.
    ui->RemotePassword->setText(TSUtils::Unscramble(options.GetSectionStr(RemoteSection, QStringLiteral("Password"), {})));
    ui->RemoteEnabled->setChecked(options.GetSectionBool(RemoteSection, QStringLiteral("Enable"), false));
    // A missing Port key reads as DefaultPort, 81.
    SetSpin(ui->RemotePort, options.GetSectionInt(RemoteSection, QStringLiteral("Port"), DefaultPort));
    ui->RemotePHP->setText(options.GetSectionStr(RemoteSection, QStringLiteral("PHP"), {}));
    ui->RemotePath->setText(options.GetSectionStr(RemoteSection, QStringLiteral("Root"), {}));
}

// Called by the mail page's WriteSettings before it writes the rest of the section, so these keys
// come first.
void TOptionsRemotePage::WriteRemote(TOptions &options) const
{
    options.SetSectionStr(RemoteSection, QStringLiteral("Login"), ui->RemoteLogin->text());
    options.SetSectionStr(RemoteSection, QStringLiteral("Password"), TSUtils::Scramble(ui->RemotePassword->text()));
    options.SetSectionBool(RemoteSection, QStringLiteral("Enable"), ui->RemoteEnabled->isChecked());
    options.SetSectionInt(RemoteSection, QStringLiteral("Port"), ui->RemotePort->value());
    options.SetSectionStr(RemoteSection, QStringLiteral("PHP"), ui->RemotePHP->text());
    options.SetSectionStr(RemoteSection, QStringLiteral("Root"), ui->RemotePath->text());
}

// --- Mail accounts -------------------------------------------------------------

TOptionsMailPage::TOptionsMailPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsMailPage>())
{
    ui->setupUi(this);
    // Each account appears in the combo box under its Host attribute.
    m_accounts = std::make_unique<TOptionsElementList>(ui->PopAccounts, QStringLiteral("Host"), false);
    m_commands = {ui->PopOthers, ui->PopSivano, ui->PopDelete, ui->PopSpam};
    FormControls::bindCheck(ui->PopAvailable, ui->PopMinuts);

    connect(ui->PopAccounts, &QComboBox::currentIndexChanged, this, &TOptionsMailPage::PopAccountsChange);
    connect(ui->BUSpeedButton7, &QToolButton::clicked, this, &TOptionsMailPage::BUSpeedButton7Click);
    connect(ui->BUSpeedButton8, &QToolButton::clicked, this, &TOptionsMailPage::BUSpeedButton8Click);
    for (QLineEdit *edit : {ui->PopServer, ui->PopUsername, ui->PopPassword})
        connect(edit, &QLineEdit::textChanged, this, &TOptionsMailPage::PopServerChange);
    connect(ui->PopPort, &QSpinBox::valueChanged, this, &TOptionsMailPage::PopServerChange);
    connect(ui->PopAPop, &QCheckBox::toggled, this, &TOptionsMailPage::PopServerChange);
    PopAccountsChange();
}

TOptionsMailPage::~TOptionsMailPage() = default;

void TOptionsMailPage::ReadSettings(TOptions &options)
{
    for (int i = 0; i < m_commands.size(); ++i)
        m_commands[i]->setChecked(options.GetSectionBool(RemoteSection, CommandValues[i], true));
    ui->PopAvailable->setChecked(options.GetSectionBool(RemoteSection, QStringLiteral("PopEnable"), false));
    SetSpin(ui->PopMinuts, options.GetSectionInt(RemoteSection, QStringLiteral("PopDelay"), 5));
    ui->PopMinuts->setEnabled(ui->PopAvailable->isChecked());
    ui->PopNotify->setChecked(options.GetSectionBool(RemoteSection, QStringLiteral("PopNotify"), false));
    const XmlElement *remote = options.FindSection(RemoteSection);
    // A missing Remote section or PopAccounts child passes null to Load.
    m_accounts->Load(remote ? remote->child(QStringLiteral("PopAccounts")) : nullptr, QStringLiteral("Account"));
    // WriteSettings stores no current account, so the first entry is selected on each read.
    m_accounts->SelectFirst();
    PopAccountsChange();
}

void TOptionsMailPage::WriteSettings(TOptions &options)
{
    // qobject_cast yields null if the page at that node is absent or of another class; the server
    // keys are then not written.
    if (auto *remote = qobject_cast<TOptionsRemotePage *>(Owner->Page(RemoteNode)))
        remote->WriteRemote(options);
    for (int i = 0; i < m_commands.size(); ++i)
        options.SetSectionBool(RemoteSection, CommandValues[i], m_commands[i]->isChecked());
    options.SetSectionBool(RemoteSection, QStringLiteral("PopEnable"), ui->PopAvailable->isChecked());
    options.SetSectionInt(RemoteSection, QStringLiteral("PopDelay"), ui->PopMinuts->value());
    options.SetSectionBool(RemoteSection, QStringLiteral("PopNotify"), ui->PopNotify->isChecked());
    // Without the spam page, PopSpamRules keeps its stored value.
    if (auto *spam = qobject_cast<TOptionsSpamPage *>(Owner->Page(SpamNode)))
        options.SetSectionStr(RemoteSection, QStringLiteral("PopSpamRules"), CommaText::join(spam->SpamBox()->Items()));
    XmlElement *remote = options.GetSection(RemoteSection);
    // The old PopAccounts child is removed and rebuilt so accounts deleted on the page are
    // dropped.
    if (XmlElement *old = remote->child(QStringLiteral("PopAccounts")))
        remote->removeChild(old);
    m_accounts->SaveTo(remote->addChild(QStringLiteral("PopAccounts")));
}

void TOptionsMailPage::PopAccountsChange()
{
    setUpdating(true);
    const XmlElement *account = m_accounts->Current();
    // With no current account every field is disabled and keeps its previous text.
    for (QWidget *field : std::initializer_list<QWidget *>{ui->PopServer, ui->PopPort, ui->PopUsername, ui->PopPassword, ui->PopAPop})
        field->setEnabled(account != nullptr);
    if (account) {
        ui->PopServer->setText(account->attribute(QStringLiteral("Host")));
        SetSpin(ui->PopPort, account->intAttribute(QStringLiteral("Port"), 0));
        ui->PopUsername->setText(account->attribute(QStringLiteral("User")));
        // Shown unscrambled; PopServerChange scrambles it again on each edit.
        ui->PopPassword->setText(TSUtils::Unscramble(account->attribute(QStringLiteral("Pass"))));
        ui->PopAPop->setChecked(account->boolAttribute(QStringLiteral("APop"), false));
    }
    setUpdating(false);
}

void TOptionsMailPage::PopServerChange()
{
    XmlElement *account = m_accounts->Current();
    // Skips the change signals fired while PopAccountsChange fills the fields, which would
    // otherwise write a half-filled entry.
    if (updating() || !account)
        return;
    // Every call sets all five attributes, an empty user and password included.
    account->setAttribute(QStringLiteral("Host"), ui->PopServer->text());
    account->setIntAttribute(QStringLiteral("Port"), ui->PopPort->value());
    account->setAttribute(QStringLiteral("User"), ui->PopUsername->text());
    account->setAttribute(QStringLiteral("Pass"), TSUtils::Scramble(ui->PopPassword->text()));
    account->setBoolAttribute(QStringLiteral("APop"), ui->PopAPop->isChecked());
    m_accounts->UpdateCurrentText();
}

void TOptionsMailPage::BUSpeedButton7Click()
{
    auto account = std::make_unique<XmlElement>(QStringLiteral("Account"));
    // Strings::AddPop is the host until the user types one; the port is NewAccountPort, 110.
    account->setAttribute(QStringLiteral("Host"), Strings::AddPop);
    account->setIntAttribute(QStringLiteral("Port"), NewAccountPort);
    account->setAttribute(QStringLiteral("User"), QString());
    account->setAttribute(QStringLiteral("Pass"), QString());
    account->setBoolAttribute(QStringLiteral("APop"), false);
    m_accounts->Append(std::move(account));
    PopAccountsChange();
}

void TOptionsMailPage::BUSpeedButton8Click()
{
    // The fields are refreshed whether or not an entry was removed.
    m_accounts->RemoveCurrent();
    PopAccountsChange();
}
