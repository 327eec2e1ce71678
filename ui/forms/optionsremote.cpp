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
#include "ui/forms/optionspatterns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

const QString Section = QStringLiteral("Remote");
const QStringList CommandValues = {QStringLiteral("PopOthers"), QStringLiteral("PopSivano"),
                                   QStringLiteral("PopDelete"), QStringLiteral("PopSpam")};
constexpr int SpamNode = 16;
constexpr int RemoteNode = 22;

} // namespace

// --- Spam rules ----------------------------------------------------------------

TOptionsSpamPage::TOptionsSpamPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Spams"))
{
    QGroupBox *g = addGroup(tr("Blocked Emails "));
    // The same rule twice does no harm: no check for doubles.
    m_spam = new TOptionsPatternList(QStringLiteral("SpamBox"), false, g);
    m_spam->AddButton()->setObjectName(QStringLiteral("SpamAddButton"));
    m_spam->RemoveButton()->setObjectName(QStringLiteral("SpamRemoveButton"));
    groupLayout(g)->addWidget(m_spam);
    addText(g, tr("If you have activated the anti spam option in the remote pop sheet, all the spammers listed on this "
                  "list will be deleted on your account before downloading their emails. You can use * as widlcard in "
                  "the email."));
    connect(m_spam, &TOptionsPatternList::addRequested, this, &TOptionsSpamPage::SpamAddButtonClick);
}

void TOptionsSpamPage::ReadSettings(TOptions &options)
{
    QStringList rules;
    for (const QString &rule : CommaText::split(options.GetSectionStr(Section, QStringLiteral("PopSpamRules"), {})))
        if (!rule.trimmed().isEmpty())
            rules.append(rule.trimmed());
    m_spam->SetItems(rules);
}

void TOptionsSpamPage::SpamAddButtonClick()
{
    QPointer<TfoAddSpam> dialog = new TfoAddSpam(this);
    if (dialog->exec() == QDialog::Accepted && dialog)
        m_spam->Add(dialog->Filter()->text());
    delete dialog.data();
}

// --- Remote server -------------------------------------------------------------

TOptionsRemotePage::TOptionsRemotePage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Remote"))
{
    QGroupBox *id = addGroup(tr("Identification "));
    QGridLayout *grid = addGrid(id);
    m_login = addEdit(grid, tr("Login"), QStringLiteral("RemoteLogin"));
    m_password = addEdit(grid, tr("Password"), QStringLiteral("RemotePassword"), true);
    QGroupBox *o = addGroup(tr("Options "));
    m_enabled = addCheck(o, QStringLiteral("RemoteEnabled"), tr("Enable Remote Server"));
    QGridLayout *fields = addGrid(o);
    m_port = makeSpin(QStringLiteral("RemotePort"), 1, 65535);
    addField(fields, tr("Port"), m_port);
    m_php = new TPathEdit(TPathEdit::File, o);
    m_php->setObjectName(QStringLiteral("RemotePHP"));
    addField(fields, tr("PHP"), m_php);
    m_root = new TPathEdit(TPathEdit::Folder, o);
    m_root->setObjectName(QStringLiteral("RemotePath"));
    addField(fields, tr("Path"), m_root);
    addText(o, tr("You do not have to specify the path for the PHP parser, but if you want to use php scripting in your "
                  "theme, you must specify the path or the php script will be displayed as a classic HTML file!"));
    finish();
}

void TOptionsRemotePage::ReadSettings(TOptions &options)
{
    m_login->setText(options.GetSectionStr(Section, QStringLiteral("Login"), {}));
    m_password->setText(TSUtils::Unscramble(options.GetSectionStr(Section, QStringLiteral("Password"), {})));
    m_enabled->setChecked(options.GetSectionBool(Section, QStringLiteral("Enable"), false));
    SetSpin(m_port, options.GetSectionInt(Section, QStringLiteral("Port"), DefaultPort));
    m_php->setText(options.GetSectionStr(Section, QStringLiteral("PHP"), {}));
    m_root->setText(options.GetSectionStr(Section, QStringLiteral("Root"), {}));
}

void TOptionsRemotePage::WriteRemote(TOptions &options) const
{
    options.SetSectionStr(Section, QStringLiteral("Login"), m_login->text());
    options.SetSectionStr(Section, QStringLiteral("Password"), TSUtils::Scramble(m_password->text()));
    options.SetSectionBool(Section, QStringLiteral("Enable"), m_enabled->isChecked());
    options.SetSectionInt(Section, QStringLiteral("Port"), m_port->value());
    options.SetSectionStr(Section, QStringLiteral("PHP"), m_php->text());
    options.SetSectionStr(Section, QStringLiteral("Root"), m_root->text());
}

// --- Mail accounts -------------------------------------------------------------

TOptionsMailPage::TOptionsMailPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("RemotePop"))
{
    QGroupBox *a = addGroup(tr("POP Accounts "));
    QGridLayout *grid = addGrid(a);
    const ListField list = addListField(grid, tr("Account"), QStringLiteral("PopAccounts"),
                                        QStringLiteral("BUSpeedButton7"), QStringLiteral("BUSpeedButton8"));
    m_accounts = std::make_unique<TOptionsElementList>(list.List, QStringLiteral("Host"), false);
    m_server = addEdit(grid, tr("Pop"), QStringLiteral("PopServer"));
    m_port = makeSpin(QStringLiteral("PopPort"), 1, 65535);
    addField(grid, tr("Port"), m_port);
    m_user = addEdit(grid, tr("Username"), QStringLiteral("PopUsername"));
    m_password = addEdit(grid, tr("Password"), QStringLiteral("PopPassword"), true);
    m_apop = addCheck(a, QStringLiteral("PopAPop"), tr("Use APOP authentification"));

    QGroupBox *o = addGroup(tr("Options  "));
    m_commands = {addCheck(o, CommandValues[0], tr("Support Getright Commands")),
                  addCheck(o, CommandValues[1], tr("Support Sivano Commands")),
                  addCheck(o, CommandValues[2], tr("Delete Command Emails")),
                  addCheck(o, CommandValues[3], tr("Detect and remove spams"))};
    m_available = addCheck(o, QStringLiteral("PopAvailable"), tr("Check accounts every"));
    m_minutes = addCheckedSpin(o, m_available, QStringLiteral("PopMinuts"), 1, 10000, tr("minutes"));
    m_notify = addCheck(o, QStringLiteral("PopNotify"), tr("Notify mail reader of new email"));
    finish();

    connect(list.List, &QComboBox::currentIndexChanged, this, &TOptionsMailPage::PopAccountsChange);
    connect(list.Add, &QToolButton::clicked, this, &TOptionsMailPage::BUSpeedButton7Click);
    connect(list.Remove, &QToolButton::clicked, this, &TOptionsMailPage::BUSpeedButton8Click);
    for (QLineEdit *edit : {m_server, m_user, m_password})
        connect(edit, &QLineEdit::textChanged, this, &TOptionsMailPage::PopServerChange);
    connect(m_port, &QSpinBox::valueChanged, this, &TOptionsMailPage::PopServerChange);
    connect(m_apop, &QCheckBox::toggled, this, &TOptionsMailPage::PopServerChange);
    PopAccountsChange();
}

TOptionsMailPage::~TOptionsMailPage() = default;

void TOptionsMailPage::ReadSettings(TOptions &options)
{
    for (int i = 0; i < m_commands.size(); ++i)
        m_commands[i]->setChecked(options.GetSectionBool(Section, CommandValues[i], true));
    m_available->setChecked(options.GetSectionBool(Section, QStringLiteral("PopEnable"), false));
    SetSpin(m_minutes, options.GetSectionInt(Section, QStringLiteral("PopDelay"), 5));
    m_minutes->setEnabled(m_available->isChecked());
    m_notify->setChecked(options.GetSectionBool(Section, QStringLiteral("PopNotify"), false));
    const XmlElement *remote = options.FindSection(Section);
    m_accounts->Load(remote ? remote->child(QStringLiteral("PopAccounts")) : nullptr, QStringLiteral("Account"));
    m_accounts->SelectFirst();
    PopAccountsChange();
}

void TOptionsMailPage::WriteSettings(TOptions &options)
{
    if (auto *remote = qobject_cast<TOptionsRemotePage *>(Owner->Page(RemoteNode)))
        remote->WriteRemote(options);
    for (int i = 0; i < m_commands.size(); ++i)
        options.SetSectionBool(Section, CommandValues[i], m_commands[i]->isChecked());
    options.SetSectionBool(Section, QStringLiteral("PopEnable"), m_available->isChecked());
    options.SetSectionInt(Section, QStringLiteral("PopDelay"), m_minutes->value());
    options.SetSectionBool(Section, QStringLiteral("PopNotify"), m_notify->isChecked());
    if (auto *spam = qobject_cast<TOptionsSpamPage *>(Owner->Page(SpamNode)))
        options.SetSectionStr(Section, QStringLiteral("PopSpamRules"), CommaText::join(spam->SpamBox()->Items()));
    XmlElement *remote = options.GetSection(Section);
    if (XmlElement *old = remote->child(QStringLiteral("PopAccounts")))
        remote->removeChild(old);
    m_accounts->SaveTo(remote->addChild(QStringLiteral("PopAccounts")));
}

void TOptionsMailPage::PopAccountsChange()
{
    setUpdating(true);
    const XmlElement *account = m_accounts->Current();
    for (QWidget *field : std::initializer_list<QWidget *>{m_server, m_port, m_user, m_password, m_apop})
        field->setEnabled(account != nullptr);
    if (account) {
        m_server->setText(account->attribute(QStringLiteral("Host")));
        SetSpin(m_port, account->intAttribute(QStringLiteral("Port"), 0));
        m_user->setText(account->attribute(QStringLiteral("User")));
        m_password->setText(TSUtils::Unscramble(account->attribute(QStringLiteral("Pass"))));
        m_apop->setChecked(account->boolAttribute(QStringLiteral("APop"), false));
    }
    setUpdating(false);
}

void TOptionsMailPage::PopServerChange()
{
    XmlElement *account = m_accounts->Current();
    if (updating() || !account)
        return;
    account->setAttribute(QStringLiteral("Host"), m_server->text());
    account->setIntAttribute(QStringLiteral("Port"), m_port->value());
    account->setAttribute(QStringLiteral("User"), m_user->text());
    account->setAttribute(QStringLiteral("Pass"), TSUtils::Scramble(m_password->text()));
    account->setBoolAttribute(QStringLiteral("APop"), m_apop->isChecked());
    m_accounts->UpdateCurrentText();
}

void TOptionsMailPage::BUSpeedButton7Click()
{
    auto account = std::make_unique<XmlElement>(QStringLiteral("Account"));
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
    m_accounts->RemoveCurrent();
    PopAccountsChange();
}
