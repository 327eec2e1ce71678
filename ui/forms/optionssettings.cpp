/*
 * Ten option pages of general settings, each moving values between TOptions and its form. Most
 * check boxes are tied to option ids with bindOption, so the base ReadSettings and WriteSettings
 * of TOptionsPage handle them. A page's own overrides call the base first, then handle values that
 * need converting: checked spin pairs, the per-protocol download sections, priority indexes, list
 * texts and skins. The four download sections share DownSections, indexed the same way as the
 * per-protocol controls on the downloads and speed pages. The skins page reads and writes
 * Sucker->Skins, not the options it is given.
 */
#include "ui/forms/optionssettings.h"

#include "base/utils.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/services/skins.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/controls/pathedit.h"
#include "ui/forms/formcontrols.h"

#include "ui_optionsantivirus.h"
#include "ui_optionsconfirmations.h"
#include "ui_optionsdownloads.h"
#include "ui_optionshints.h"
#include "ui_optionshistory.h"
#include "ui_optionsinterface.h"
#include "ui_optionsmonitor.h"
#include "ui_optionsprojects.h"
#include "ui_optionsskins.h"
#include "ui_optionsspeed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

using FormControls::bindCheck;

namespace {

// The download sections, in the order of the pages' rows.
const std::array<QString, 4> DownSections = {QStringLiteral("DownHttp"), QStringLiteral("DownFtp"),
                                             QStringLiteral("DownNntp"), QStringLiteral("DownMisc")};
const QString MaxDownloads = QStringLiteral("MaxDownloads");
const QString LimitSpeed = QStringLiteral("LimitSpeed");
const QString MaxSpeed = QStringLiteral("MaxSpeed");
// Used for any download section that has no MaxDownloads key.
constexpr qint64 DefaultMaxDownloads = 3;
// "DownMisc" keeps its speed even while it is not limited.
constexpr int MiscSection = 3;

} // namespace

// --- Interface -------------------------------------------------------------

TOptionsInterfacePage::TOptionsInterfacePage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsInterfacePage>())
{
    ui->setupUi(this);
    // Each bound box is moved by the base class; the two boxes handled by hand below are written
    // through their own setters.
    bindOption(ui->StartMinimized, optStartMinimized);
    bindOption(ui->MinimizeInstead, optMinimizeClose);
    bindOption(ui->AutoRestore, optAutoRestore);
    bindOption(ui->MinimizeDone, optMinimizeDone);
    bindOption(ui->DropTarget, optDropVisible);
    bindOption(ui->RestoreSingleClick, optRestoreSimple);
    bindOption(ui->DisplaySmallSize, optDisplaySmallSize);
    bindOption(ui->DisplayTips, optTipOfTheDay);
    bindOption(ui->ShowDownloadsTray, optShowDownloadsTray);
    bindOption(ui->AutoShowDownloads, optAutoShowDownloads);
    bindOption(ui->DetailedDownProp, optDetailedDownProp);
    bindOption(ui->DisplaySpeedKeyb, optSpeedIndicator);
}

TOptionsInterfacePage::~TOptionsInterfacePage() = default;

void TOptionsInterfacePage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    // Read by hand because WriteSettings writes them through SetMinimizeTray and SetLaunchWindows,
    // not SetBool.
    ui->MinimizeTray->setChecked(options.GetBool(optMinimizeTray));
    ui->LaunchWindows->setChecked(options.GetBool(optLaunchWindows));
}

void TOptionsInterfacePage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetMinimizeTray(ui->MinimizeTray->isChecked());
    options.SetLaunchWindows(ui->LaunchWindows->isChecked());
}

// --- History ---------------------------------------------------------------

TOptionsHistoryPage::TOptionsHistoryPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsHistoryPage>())
{
    ui->setupUi(this);
    bindOption(ui->SaveHistory, optSaveHistory);
    // Set through SetInt, which has the history trim itself.
    bindOption(ui->LimitHistory, optLimitHistory);
    bindOption(ui->NoProjectInHistory, optHistoryNoProject);
    bindOption(ui->EventLog, optUseLog);
    bindOption(ui->ExtendedLog, optDetailLog);
    // Only a tick by the user asks; filling the page does not.
    connect(ui->ExtendedLog, &QCheckBox::clicked, this, &TOptionsHistoryPage::ExtendedLogClick);
    connect(ui->LogButton, &QPushButton::clicked, this, &TOptionsHistoryPage::LogButtonClick);
}

TOptionsHistoryPage::~TOptionsHistoryPage() = default;

void TOptionsHistoryPage::ExtendedLogClick(bool checked)
{
    // Declining the warning undoes the tick; without Sucker the tick stands and nothing is asked.
    if (checked && Sucker && !Sucker->Windows->ask(Strings::LogWarning))
        ui->ExtendedLog->setChecked(false);
}

void TOptionsHistoryPage::LogButtonClick()
{
    const QString file = LogFile::fileName();
    // With no log file name or no Sucker the button does nothing.
    if (!file.isEmpty() && Sucker)
        Sucker->Windows->openDocument(file);
}

// --- Downloads -------------------------------------------------------------

TOptionsDownloadsPage::TOptionsDownloadsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsDownloadsPage>())
{
    ui->setupUi(this);
    m_simul = {ui->SimulHttp, ui->SimulFtp, ui->SimulNntp, ui->SimulMisc};
    // Both radios share RadioClick, which enables the folder field only for "always use".
    connect(ui->AlwaysUseRadio, &QRadioButton::clicked, this, &TOptionsDownloadsPage::RadioClick);
    connect(ui->RememberLastRadio, &QRadioButton::clicked, this, &TOptionsDownloadsPage::RadioClick);
    bindOption(ui->HideTemporary, optDownloadHide);
    bindOption(ui->AvoidCollisions, optAvoidCollisions);
    bindOption(ui->RetrieveDate, optRetrieveDate);
    bindOption(ui->ErrorWait, optErrorWait);
    bindOption(ui->MonitorConfirm, optMonitorPrompt);
    bindCheck(ui->AutoDownloads, ui->AutoDownSpin);
}

TOptionsDownloadsPage::~TOptionsDownloadsPage() = default;

void TOptionsDownloadsPage::RadioClick()
{
    ui->DownloadDirectory->setEnabled(ui->AlwaysUseRadio->isChecked());
}

void TOptionsDownloadsPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    // A false optRememberDir ticks the other radio, so exactly one is ticked after reading.
    if (options.GetBool(optRememberDir))
        ui->RememberLastRadio->setChecked(true);
    else
        ui->AlwaysUseRadio->setChecked(true);
    ui->DownloadDirectory->setText(options.GetDir(optDownloadDir));
    // The folder as read is kept so RefusedField can skip the write check for it.
    m_readFolder = ui->DownloadDirectory->text();
    // Called directly: setChecked emits no clicked signal, so the radio handlers do not run while
    // reading.
    RadioClick();
    // ReadCheckedSpin and CheckedSpinValue keep the tick and the count in one integer option.
    ReadCheckedSpin(ui->AutoDownloads, ui->AutoDownSpin, options.GetInt(optAutoDownloads));
    for (int i = 0; i < 4; ++i) {
        // A section with no MaxDownloads key shows DefaultMaxDownloads, 3.
        const qint64 value = options.GetSectionInt(DownSections[i], MaxDownloads, DefaultMaxDownloads);
        SetSpin(m_simul[i], value);
    }
}

QWidget *TOptionsDownloadsPage::RefusedField(QString *reason)
{
    // A folder typed here must take files; the one found in the settings
    // is left to the downloads, which say why they fail.
    const QString folder = ui->DownloadDirectory->text();
    // Nothing is refused when the remember radio is on, the folder is unchanged or empty, or it
    // can be written; for example an edited folder that CanWriteFolder rejects is returned with
    // the ErrorFolder text in reason.
    if (!ui->AlwaysUseRadio->isChecked() || folder == m_readFolder || folder.isEmpty()
        || TSUtils::CanWriteFolder(folder))
        return nullptr;
    *reason = Strings::formatText(Strings::ErrorFolder, {folder});
    return ui->DownloadDirectory;
}

void TOptionsDownloadsPage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetBool(optRememberDir, ui->RememberLastRadio->isChecked());
    options.SetStr(optDownloadDir, ui->DownloadDirectory->text());
    options.SetInt(optAutoDownloads, CheckedSpinValue(ui->AutoDownloads, ui->AutoDownSpin));
    for (int i = 0; i < 4; ++i)
        options.SetSectionInt(DownSections[i], MaxDownloads, m_simul[i]->value());
}

// --- Speed -----------------------------------------------------------------

TOptionsSpeedPage::TOptionsSpeedPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsSpeedPage>())
{
    ui->setupUi(this);
    // Both lists follow the order of DownSections: HTTP, FTP, NNTP, misc.
    m_limit = {ui->HttpSpeed, ui->FtpSpeed, ui->NntpSpeed, ui->MiscSpeed};
    m_speed = {ui->HttpSpeedVal, ui->FtpSpeedVal, ui->NntpSpeedVal, ui->MiscSpeedVal};
    // Each limit box is paired with the speed spin at the same index.
    for (int i = 0; i < 4; ++i)
        bindCheck(m_limit[i], m_speed[i]);
}

TOptionsSpeedPage::~TOptionsSpeedPage() = default;

void TOptionsSpeedPage::ReadSettings(TOptions &options)
{
    for (int i = 0; i < 4; ++i) {
        m_limit[i]->setChecked(options.GetSectionBool(DownSections[i], LimitSpeed, false));
        const qint64 speed = options.GetSectionInt(DownSections[i], MaxSpeed, 0);
        SetSpin(m_speed[i], speed);
        m_speed[i]->setEnabled(m_limit[i]->isChecked());
    }
    const qint64 thread = options.GetInt(optThreadPriority);
    // Thread priority indexes 0 to 5 are kept; any other stored value, such as 9, shows index 3.
    ui->DownPriority->setCurrentIndex(thread >= 0 && thread <= 5 ? int(thread) : 3);
    // 1 to 5 are the priorities; anything else, the default 100 among them,
    // shows "Normal".
    const qint64 download = options.GetInt(optDownloadPriority);
    ui->DownloadPriority->setCurrentIndex(download >= 1 && download <= 5 ? int(download) - 1 : 2);
}

void TOptionsSpeedPage::WriteSettings(TOptions &options)
{
    for (int i = 0; i < 4; ++i) {
        const bool limited = m_limit[i]->isChecked();
        options.SetSectionBool(DownSections[i], LimitSpeed, limited);
        // For example, an unticked NNTP box leaves its MaxSpeed key untouched, while an unticked
        // DownMisc gets MaxSpeed set to 0.
        if (limited || i == MiscSection)
            options.SetSectionInt(DownSections[i], MaxSpeed, limited ? m_speed[i]->value() : 0);
    }
    // Stored as the combo index itself, the 0 to 5 range ReadSettings accepts.
    options.SetInt(optThreadPriority, ui->DownPriority->currentIndex());
    // Stored as the index plus one to match the 1 to 5 range read back: index 2 writes 3.
    options.SetInt(optDownloadPriority, ui->DownloadPriority->currentIndex() + 1);
}

// --- Monitor ---------------------------------------------------------------

TOptionsMonitorPage::TOptionsMonitorPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsMonitorPage>())
{
    ui->setupUi(this);
    bindOption(ui->MonitorCtrl, optMonitorCtrl);
    bindOption(ui->AntiLeech, optMonitorLeech);
}

TOptionsMonitorPage::~TOptionsMonitorPage() = default;

void TOptionsMonitorPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    ui->MonitorExplorer->setChecked(options.GetBool(optMonitorExplorer));
    ui->MonitorNetscape->setChecked(options.GetBool(optMonitorNetscape));
    ui->MonitorClipboard->setChecked(options.GetBool(optMonitorClipboard));
    // The extension list is shown as its comma text and parsed back with setCommaText.
    ui->MonitorTypes->setPlainText(options.ExtList.commaText());
    // One ignored domain per line.
    ui->MonitorIgnore->setPlainText(options.IgnoreList.items().join(QLatin1Char('\n')));
    ui->AutoRelaunch->setChecked(options.GetRelaunch());
}

void TOptionsMonitorPage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetMonitorExplorer(ui->MonitorExplorer->isChecked());
    options.SetMonitorNetscape(ui->MonitorNetscape->isChecked());
    options.SetMonitorClipboard(ui->MonitorClipboard->isChecked());
    // Commas, blanks and line ends all separate extensions.
    options.ExtList.setCommaText(ui->MonitorTypes->toPlainText());
    QStringList domains;
    // Blank lines are dropped and each domain trimmed, so a line "  a.com  " is stored as "a.com".
    const QStringList lines = ui->MonitorIgnore->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            domains.append(line.trimmed());
    options.IgnoreList.setItems(domains);
    // SetRelaunch runs only when the tick differs from the stored state.
    if (ui->AutoRelaunch->isChecked() != options.GetRelaunch())
        options.SetRelaunch(ui->AutoRelaunch->isChecked());
}

// --- Projects --------------------------------------------------------------

TOptionsProjectsPage::TOptionsProjectsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsProjectsPage>())
{
    ui->setupUi(this);
    bindCheck(ui->AutoProjectCheck, ui->AutoProjectSpin);
    bindOption(ui->ProjectNoDialog, optWebNoDialog);
    bindOption(ui->BinariesFirst, optBinaryFirst);
    bindCheck(ui->NntpCycling, ui->NntpCyclingValue);
    bindOption(ui->SupportRobot, optSupportRobot);
}

TOptionsProjectsPage::~TOptionsProjectsPage() = default;

void TOptionsProjectsPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    // Both values keep the tick and the count in one integer, as on the downloads page.
    ReadCheckedSpin(ui->AutoProjectCheck, ui->AutoProjectSpin, options.GetInt(optProjectAutoSave));
    ReadCheckedSpin(ui->NntpCycling, ui->NntpCyclingValue, options.GetInt(optNntpCycling));
}

void TOptionsProjectsPage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetInt(optProjectAutoSave, CheckedSpinValue(ui->AutoProjectCheck, ui->AutoProjectSpin));
    options.SetInt(optNntpCycling, CheckedSpinValue(ui->NntpCycling, ui->NntpCyclingValue));
}

// --- Hints -----------------------------------------------------------------

TOptionsHintsPage::TOptionsHintsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsHintsPage>())
{
    ui->setupUi(this);
    bindOption(ui->NoHints, optHintsDisabled);
    bindOption(ui->HintsMinimized, optHintsMinimized);
    bindOption(ui->AutoCloseMsg, optAutoCloseMsg);
    // The delay is written whether the box is ticked or not.
    bindCheck(ui->AutoCloseMsg, ui->AutoCloseValue);
    // The delay has its own option id, so the base class moves it apart from AutoCloseMsg.
    bindOption(ui->AutoCloseValue, optAutoCloseDelay);
    bindOption(ui->NoHintsNntp, optNoHintsNNTP);
    bindOption(ui->DisableMentorix, optDisableMentorix);
    bindOption(ui->HintNewDownload, optHintNewDownload);
    bindOption(ui->HintDownEnd, optHintDownEnd);
    bindOption(ui->HintDownError, optHintDownError);
    bindOption(ui->HintPrjEnded, optHintPrjEnded);
    bindOption(ui->HintSpamKilled, optHintSpamKilled);
    bindOption(ui->HintPopupKilled, optHintPopupKilled);
}

TOptionsHintsPage::~TOptionsHintsPage() = default;

// --- Confirmations ---------------------------------------------------------

TOptionsConfirmationsPage::TOptionsConfirmationsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsConfirmationsPage>())
{
    ui->setupUi(this);
    bindOption(ui->ConfDelDown, optConfDown);
    bindOption(ui->ConfDelPrj, optConfProject);
    bindOption(ui->ConfDelHist, optConfHistory);
}

TOptionsConfirmationsPage::~TOptionsConfirmationsPage() = default;

// --- Antivirus -------------------------------------------------------------

TOptionsAntivirusPage::TOptionsAntivirusPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsAntivirusPage>())
{
    ui->setupUi(this);
    // Any program, as the system has no one extension for them. The
    // parameters are stored as typed; the history splits them into
    // arguments before it fills in the file, and never runs them through a
    // shell.
    ui->AntivirusFileEdit->setExecutableOnly(true);
    // A file the edit rejects as not a program is reported in a message, when Sucker exists.
    connect(ui->AntivirusFileEdit, &TPathEdit::notAProgram, this, [](const QString &file) {
        if (Sucker)
            Sucker->Windows->showMessage(Strings::formatText(Strings::NotAProgram, {file}));
    });
}

TOptionsAntivirusPage::~TOptionsAntivirusPage() = default;

void TOptionsAntivirusPage::ReadSettings(TOptions &options)
{
    // All three are plain strings, read and written as typed.
    ui->AntivirusFileEdit->setText(options.GetStr(optAntivirus));
    ui->AntivirusParams->setText(options.GetStr(optAntivirusParams));
    ui->AntivirusExt->setText(options.GetStr(optAntiExtensions));
}

void TOptionsAntivirusPage::WriteSettings(TOptions &options)
{
    options.SetStr(optAntivirus, ui->AntivirusFileEdit->text());
    options.SetStr(optAntivirusParams, ui->AntivirusParams->text());
    options.SetStr(optAntiExtensions, ui->AntivirusExt->text());
}

// --- Skins -----------------------------------------------------------------

namespace {

// Fills a skin box with an empty first entry followed by the names and selects the entry equal to
// current ignoring case, else the empty one; names {Blue, Dark} with current "dark" select index
// 2.
void fillSkins(QComboBox *box, QStringList names, const QString &current)
{
    box->clear();
    // names is taken by value, so prepending the empty entry leaves the caller's list as it was.
    names.prepend(QString());
    box->addItems(names);
    int index = 0;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(current, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    box->setCurrentIndex(index);
}

} // namespace

TOptionsSkinsPage::TOptionsSkinsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsSkinsPage>())
{
    ui->setupUi(this);
}

TOptionsSkinsPage::~TOptionsSkinsPage() = default;

void TOptionsSkinsPage::ReadSettings(TOptions &)
{
    // Without the skins service the boxes are left as they were.
    if (!Sucker || !Sucker->Skins)
        return;
    const TSkins &skins = *Sucker->Skins;
    QStringList names;
    skins.ListTray(names);
    fillSkins(ui->TrayIconsBox, names, skins.Tray);
    // The list is emptied before each List call so the next box starts from an empty list.
    names.clear();
    skins.ListBars(names);
    fillSkins(ui->ToolBarsBox, names, skins.Bars);
    names.clear();
    skins.ListDrop(names);
    fillSkins(ui->DropBoxes, names, skins.Drop);
    names.clear();
    skins.ListDownloads(names);
    fillSkins(ui->DownSkinBoxes, names, skins.Down);
}

void TOptionsSkinsPage::WriteSettings(TOptions &)
{
    if (!Sucker || !Sucker->Skins)
        return;
    TSkins &skins = *Sucker->Skins;
    // Tray, bars and drop go through setters while the download skin is assigned to Down directly;
    // the empty first entry gives an empty name.
    skins.SetTray(ui->TrayIconsBox->currentText());
    skins.SetBars(ui->ToolBarsBox->currentText());
    skins.SetDrop(ui->DropBoxes->currentText());
    skins.Down = ui->DownSkinBoxes->currentText();
}
