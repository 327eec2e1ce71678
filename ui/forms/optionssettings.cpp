#include "ui/forms/optionssettings.h"

#include "core/logfile.h"
#include "core/options.h"
#include "core/services/skins.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/controls/pathedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

namespace {

// The download sections, in the order of the pages' rows.
const std::array<QString, 4> DownSections = {QStringLiteral("DownHttp"), QStringLiteral("DownFtp"),
                                             QStringLiteral("DownNntp"), QStringLiteral("DownMisc")};
const QString MaxDownloads = QStringLiteral("MaxDownloads");
const QString LimitSpeed = QStringLiteral("LimitSpeed");
const QString MaxSpeed = QStringLiteral("MaxSpeed");
constexpr qint64 DefaultMaxDownloads = 3;
// "DownMisc" keeps its speed even while it is not limited.
constexpr int MiscSection = 3;

QComboBox *makeCombo(QWidget *parent, const QString &name, const QStringList &items = {})
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

} // namespace

// --- Interface -------------------------------------------------------------

TOptionsInterfacePage::TOptionsInterfacePage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Interface"))
{
    QGroupBox *g = addGroup(tr("Interface "));
    addOptionCheck(g, QStringLiteral("StartMinimized"), tr("&Start minimized"), optStartMinimized);
    addOptionCheck(g, QStringLiteral("MinimizeInstead"), tr("&Minimize window instead of closing"), optMinimizeClose);
    addOptionCheck(g, QStringLiteral("AutoRestore"), tr("&Restore when a link has been intercepted"), optAutoRestore);
    addOptionCheck(g, QStringLiteral("MinimizeDone"), tr("Minimize when all downloads terminate&d"), optMinimizeDone);
    m_minimizeTray = addCheck(g, QStringLiteral("MinimizeTray"), tr("Minimize to system &tray"));
    m_launchWindows = addCheck(g, QStringLiteral("LaunchWindows"), tr("&Launch with Windows"));
    addOptionCheck(g, QStringLiteral("DropTarget"), tr("Show &Drop Target"), optDropVisible);
    addOptionCheck(g, QStringLiteral("RestoreSingleClick"), tr("Restore with a single click"), optRestoreSimple);
    addOptionCheck(g, QStringLiteral("DisplaySmallSize"), tr("Display very small sizes as <1KB"), optDisplaySmallSize);
    addOptionCheck(g, QStringLiteral("DisplayTips"), tr("Display tips on startup"), optTipOfTheDay);
    QGroupBox *d = addGroup(tr("Downloads "));
    addOptionCheck(d, QStringLiteral("ShowDownloadsTray"), tr("Show active downloads in Tray"), optShowDownloadsTray);
    addOptionCheck(d, QStringLiteral("AutoShowDownloads"), tr("Automatically show properties of Active Downloads"),
                   optAutoShowDownloads);
    addOptionCheck(d, QStringLiteral("DetailedDownProp"), tr("Show detailed download properties "),
                   optDetailedDownProp);
    addOptionCheck(d, QStringLiteral("DisplaySpeedKeyb"), tr("Display speed indicator on keyboard"),
                   optSpeedIndicator);
    finish();
}

void TOptionsInterfacePage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    m_minimizeTray->setChecked(options.GetBool(optMinimizeTray));
    m_launchWindows->setChecked(options.GetBool(optLaunchWindows));
}

void TOptionsInterfacePage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetMinimizeTray(m_minimizeTray->isChecked());
    options.SetLaunchWindows(m_launchWindows->isChecked());
}

// --- History ---------------------------------------------------------------

TOptionsHistoryPage::TOptionsHistoryPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("History"))
{
    QGroupBox *g = addGroup(tr("History "));
    addOptionCheck(g, QStringLiteral("SaveHistory"), tr("&Save and reload history"), optSaveHistory);
    // Set through SetInt, which has the history trim itself.
    bindSpin(addSpinLine(g, tr("Limit history to "), QStringLiteral("LimitHistory"), 1, 20000, tr("items")),
             optLimitHistory);
    addOptionCheck(g, QStringLiteral("NoProjectInHistory"), tr("Do not add project downloads in history"),
                   optHistoryNoProject);
    QGroupBox *l = addGroup(tr("Logging "));
    addOptionCheck(l, QStringLiteral("EventLog"), tr("Enable Event Logging"), optUseLog);
    m_extendedLog = addOptionCheck(l, QStringLiteral("ExtendedLog"), tr("Use extended logging (For debugging purposes)"),
                                   optDetailLog);
    // Only a tick by the user asks; filling the page does not.
    connect(m_extendedLog, &QCheckBox::clicked, this, &TOptionsHistoryPage::ExtendedLogClick);
    auto *button = new QPushButton(tr("&View Log..."), l);
    button->setObjectName(QStringLiteral("LogButton"));
    auto *line = new QHBoxLayout;
    line->addWidget(button);
    line->addStretch();
    groupLayout(l)->addLayout(line);
    connect(button, &QPushButton::clicked, this, &TOptionsHistoryPage::LogButtonClick);
    finish();
}

void TOptionsHistoryPage::ExtendedLogClick(bool checked)
{
    if (checked && Sucker && !Sucker->Windows->ask(Strings::LogWarning))
        m_extendedLog->setChecked(false);
}

void TOptionsHistoryPage::LogButtonClick()
{
    const QString file = LogFile::fileName();
    if (!file.isEmpty() && Sucker)
        Sucker->Windows->openDocument(file);
}

// --- Downloads -------------------------------------------------------------

TOptionsDownloadsPage::TOptionsDownloadsPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Downloads"))
{
    QGroupBox *dir = addGroup(tr("Downloads Directory "));
    m_alwaysUse = new QRadioButton(tr("Always use same directory"), dir);
    m_alwaysUse->setObjectName(QStringLiteral("AlwaysUseRadio"));
    m_rememberLast = new QRadioButton(tr("Remember last directory used"), dir);
    m_rememberLast->setObjectName(QStringLiteral("RememberLastRadio"));
    m_directory = new TPathEdit(TPathEdit::Folder, dir);
    m_directory->setObjectName(QStringLiteral("DownloadDirectory"));
    groupLayout(dir)->addWidget(m_alwaysUse);
    groupLayout(dir)->addWidget(m_directory);
    groupLayout(dir)->addWidget(m_rememberLast);
    connect(m_alwaysUse, &QRadioButton::clicked, this, &TOptionsDownloadsPage::RadioClick);
    connect(m_rememberLast, &QRadioButton::clicked, this, &TOptionsDownloadsPage::RadioClick);

    QGroupBox *g = addGroup(tr("Downloads "));
    addOptionCheck(g, QStringLiteral("HideTemporary"), tr("&Hide temporary files"), optDownloadHide);
    addOptionCheck(g, QStringLiteral("AvoidCollisions"), tr("Avoid name &collisions"), optAvoidCollisions);
    addOptionCheck(g, QStringLiteral("RetrieveDate"), tr("Retrieve the file &date from server"), optRetrieveDate);
    bindSpin(addSpinLine(g, tr("On error, wait"), QStringLiteral("ErrorWait"), 1, 500, tr("seconds before retrying")),
             optErrorWait);
    addOptionCheck(g, QStringLiteral("MonitorConfirm"), tr("Always prompt for file destination "), optMonitorPrompt);
    m_autoDownloads = addCheck(g, QStringLiteral("AutoDownloads"), tr("Automatically save every"));
    m_autoDownSpin = addCheckedSpin(g, m_autoDownloads, QStringLiteral("AutoDownSpin"), 1, 1000, tr("minutes"));

    QGroupBox *s = addGroup(tr("Simultaneous Downloads "));
    QGridLayout *grid = addGrid(s);
    const QStringList names = {QStringLiteral("SimulHttp"), QStringLiteral("SimulFtp"), QStringLiteral("SimulNntp"),
                               QStringLiteral("SimulMisc")};
    const QStringList captions = {tr("Simultaneous HTTP downloads"), tr("Simultaneous FTP downloads"),
                                  tr("Simultaneous NNTP downloads"), tr("Simultaneous Misc downloads")};
    for (int i = 0; i < 4; ++i) {
        m_simul[i] = makeSpin(names[i], 1, 20);
        addField(grid, captions[i], m_simul[i]);
    }
    finish();
}

void TOptionsDownloadsPage::RadioClick()
{
    m_directory->setEnabled(m_alwaysUse->isChecked());
}

void TOptionsDownloadsPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    if (options.GetBool(optRememberDir))
        m_rememberLast->setChecked(true);
    else
        m_alwaysUse->setChecked(true);
    m_directory->setText(options.GetDir(optDownloadDir));
    RadioClick();
    ReadCheckedSpin(m_autoDownloads, m_autoDownSpin, options.GetInt(optAutoDownloads));
    for (int i = 0; i < 4; ++i) {
        const qint64 value = options.GetSectionInt(DownSections[i], MaxDownloads, DefaultMaxDownloads);
        SetSpin(m_simul[i], value);
    }
}

void TOptionsDownloadsPage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetBool(optRememberDir, m_rememberLast->isChecked());
    options.SetStr(optDownloadDir, m_directory->text());
    options.SetInt(optAutoDownloads, CheckedSpinValue(m_autoDownloads, m_autoDownSpin));
    for (int i = 0; i < 4; ++i)
        options.SetSectionInt(DownSections[i], MaxDownloads, m_simul[i]->value());
}

// --- Speed -----------------------------------------------------------------

TOptionsSpeedPage::TOptionsSpeedPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Speed"))
{
    QGroupBox *g = addGroup(tr("Downloads Speed "));
    const QStringList prefixes = {QStringLiteral("Http"), QStringLiteral("Ftp"), QStringLiteral("Nntp"),
                                  QStringLiteral("Misc")};
    const QStringList captions = {tr("Limit &HTTP speed to "), tr("Limit &FTP speed to "), tr("Limit &NNTP speed to "),
                                  tr("Limit &Misc speed to ")};
    for (int i = 0; i < 4; ++i) {
        m_limit[i] = addCheck(g, prefixes[i] + QStringLiteral("Speed"), captions[i]);
        m_speed[i] = addCheckedSpin(g, m_limit[i], prefixes[i] + QStringLiteral("SpeedVal"), 1, 1000, tr("KB"));
    }
    QGroupBox *p = addGroup(tr("Priorities "));
    QGridLayout *grid = addGrid(p);
    m_threadPriority = makeCombo(this, QStringLiteral("DownPriority"),
                                 {tr("Idle"), tr("Lowest"), tr("Below Normal"), tr("Normal"), tr("Above Normal"),
                                  tr("Highest")});
    addField(grid, tr("Download thread priority"), m_threadPriority);
    m_downloadPriority = makeCombo(this, QStringLiteral("DownloadPriority"),
                                   {tr("Idle"), tr("Below Normal"), tr("Normal"), tr("Above Normal"), tr("Highest")});
    addField(grid, tr("Default download priority"), m_downloadPriority);
    finish();
}

void TOptionsSpeedPage::ReadSettings(TOptions &options)
{
    for (int i = 0; i < 4; ++i) {
        m_limit[i]->setChecked(options.GetSectionBool(DownSections[i], LimitSpeed, false));
        const qint64 speed = options.GetSectionInt(DownSections[i], MaxSpeed, 0);
        SetSpin(m_speed[i], speed);
        m_speed[i]->setEnabled(m_limit[i]->isChecked());
    }
    const qint64 thread = options.GetInt(optThreadPriority);
    m_threadPriority->setCurrentIndex(thread >= 0 && thread <= 5 ? int(thread) : 3);
    // 1 to 5 are the priorities; anything else, the default 100 among them,
    // shows "Normal".
    const qint64 download = options.GetInt(optDownloadPriority);
    m_downloadPriority->setCurrentIndex(download >= 1 && download <= 5 ? int(download) - 1 : 2);
}

void TOptionsSpeedPage::WriteSettings(TOptions &options)
{
    for (int i = 0; i < 4; ++i) {
        const bool limited = m_limit[i]->isChecked();
        options.SetSectionBool(DownSections[i], LimitSpeed, limited);
        if (limited || i == MiscSection)
            options.SetSectionInt(DownSections[i], MaxSpeed, limited ? m_speed[i]->value() : 0);
    }
    options.SetInt(optThreadPriority, m_threadPriority->currentIndex());
    options.SetInt(optDownloadPriority, m_downloadPriority->currentIndex() + 1);
}

// --- Monitor ---------------------------------------------------------------

TOptionsMonitorPage::TOptionsMonitorPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Monitor"))
{
    QGroupBox *g = addGroup(tr("Monitor "));
    m_explorer = addCheck(g, QStringLiteral("MonitorExplorer"), tr("Monitor Internet &Explorer"));
    m_netscape = addCheck(g, QStringLiteral("MonitorNetscape"), tr("Monitor &Netscape Navigator"));
    m_clipboard = addCheck(g, QStringLiteral("MonitorClipboard"), tr("Monitor &Clipboard"));
    auto *memos = new QGridLayout;
    m_types = new QPlainTextEdit(g);
    m_types->setObjectName(QStringLiteral("MonitorTypes"));
    m_ignore = new QPlainTextEdit(g);
    m_ignore->setObjectName(QStringLiteral("MonitorIgnore"));
    memos->addWidget(new QLabel(tr("Types"), g), 0, 0);
    memos->addWidget(new QLabel(tr("Ignore domains"), g), 0, 1);
    memos->addWidget(m_types, 1, 0);
    memos->addWidget(m_ignore, 1, 1);
    groupLayout(g)->addLayout(memos);

    QGroupBox *o = addGroup(tr("Monitor Options "));
    m_relaunch = addCheck(o, QStringLiteral("AutoRelaunch"), tr("Automatically &relaunch application with browser"));
    addOptionCheck(o, QStringLiteral("MonitorCtrl"), tr("Capture with Ctrl+Click only"), optMonitorCtrl);
    addOptionCheck(o, QStringLiteral("AntiLeech"), tr("Detect anti-leech downloads"), optMonitorLeech);
    finish();
}

void TOptionsMonitorPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    m_explorer->setChecked(options.GetBool(optMonitorExplorer));
    m_netscape->setChecked(options.GetBool(optMonitorNetscape));
    m_clipboard->setChecked(options.GetBool(optMonitorClipboard));
    m_types->setPlainText(options.ExtList.commaText());
    m_ignore->setPlainText(options.IgnoreList.items().join(QLatin1Char('\n')));
    m_relaunch->setChecked(options.GetRelaunch());
}

void TOptionsMonitorPage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetMonitorExplorer(m_explorer->isChecked());
    options.SetMonitorNetscape(m_netscape->isChecked());
    options.SetMonitorClipboard(m_clipboard->isChecked());
    // Commas, blanks and line ends all separate extensions.
    options.ExtList.setCommaText(m_types->toPlainText());
    QStringList domains;
    const QStringList lines = m_ignore->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            domains.append(line.trimmed());
    options.IgnoreList.setItems(domains);
    if (m_relaunch->isChecked() != options.GetRelaunch())
        options.SetRelaunch(m_relaunch->isChecked());
}

// --- Projects --------------------------------------------------------------

TOptionsProjectsPage::TOptionsProjectsPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Projects"))
{
    QGroupBox *g = addGroup(tr("General "));
    m_autoSave = addCheck(g, QStringLiteral("AutoProjectCheck"), tr("Automatically save every"));
    m_autoSaveSpin = addCheckedSpin(g, m_autoSave, QStringLiteral("AutoProjectSpin"), 1, 1000, tr("minutes"));
    addOptionCheck(g, QStringLiteral("ProjectNoDialog"), tr("Do not show dialog when terminated"), optWebNoDialog);
    QGroupBox *n = addGroup(tr("Newsgroup Projects "));
    addOptionCheck(n, QStringLiteral("BinariesFirst"), tr("Download &binaries first "), optBinaryFirst);
    m_cycling = addCheck(n, QStringLiteral("NntpCycling"), tr("Wait"));
    m_cyclingSpin = addCheckedSpin(n, m_cycling, QStringLiteral("NntpCyclingValue"), 1, 10000,
                                   tr("seconds before cycling"));
    QGroupBox *h = addGroup(tr("HTTP Projects "));
    addOptionCheck(h, QStringLiteral("SupportRobot"), tr("Check and analyse robots.txt files"), optSupportRobot);
    finish();
}

void TOptionsProjectsPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    ReadCheckedSpin(m_autoSave, m_autoSaveSpin, options.GetInt(optProjectAutoSave));
    ReadCheckedSpin(m_cycling, m_cyclingSpin, options.GetInt(optNntpCycling));
}

void TOptionsProjectsPage::WriteSettings(TOptions &options)
{
    TOptionsPage::WriteSettings(options);
    options.SetInt(optProjectAutoSave, CheckedSpinValue(m_autoSave, m_autoSaveSpin));
    options.SetInt(optNntpCycling, CheckedSpinValue(m_cycling, m_cyclingSpin));
}

// --- Hints -----------------------------------------------------------------

TOptionsHintsPage::TOptionsHintsPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Hints"))
{
    QGroupBox *g = addGroup(tr("Messages Options "));
    addOptionCheck(g, QStringLiteral("NoHints"), tr("Do &not show any hint at all"), optHintsDisabled);
    addOptionCheck(g, QStringLiteral("HintsMinimized"), tr("Only show &hints if minimized"), optHintsMinimized);
    QCheckBox *autoClose = addOptionCheck(g, QStringLiteral("AutoCloseMsg"), tr("Automatically &close messages after "),
                                          optAutoCloseMsg);
    // The delay is written whether the box is ticked or not.
    bindSpin(addCheckedSpin(g, autoClose, QStringLiteral("AutoCloseValue"), 1, 100000, tr("seconds")),
             optAutoCloseDelay);
    addOptionCheck(g, QStringLiteral("NoHintsNntp"), tr("Do not show hints for &NNTP downloads"), optNoHintsNNTP);
    addOptionCheck(g, QStringLiteral("DisableMentorix"), tr("Disable Dr. Mentorix services"), optDisableMentorix);
    QGroupBox *m = addGroup(tr("Messages  "));
    addOptionCheck(m, QStringLiteral("HintNewDownload"), tr("Display hint on new download"), optHintNewDownload);
    addOptionCheck(m, QStringLiteral("HintDownEnd"), tr("Display hint on download terminated"), optHintDownEnd);
    addOptionCheck(m, QStringLiteral("HintDownError"), tr("Display hint on download error"), optHintDownError);
    addOptionCheck(m, QStringLiteral("HintPrjEnded"), tr("Display hint on project terminated"), optHintPrjEnded);
    addOptionCheck(m, QStringLiteral("HintSpamKilled"), tr("Display hint on spam killed"), optHintSpamKilled);
    addOptionCheck(m, QStringLiteral("HintPopupKilled"), tr("Display hint on popup killed"), optHintPopupKilled);
    finish();
}

// --- Confirmations ---------------------------------------------------------

TOptionsConfirmationsPage::TOptionsConfirmationsPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Confirmations"))
{
    QGroupBox *g = addGroup(tr("Confirmations "));
    addOptionCheck(g, QStringLiteral("ConfDelDown"), tr("Confirm download deletion"), optConfDown);
    addOptionCheck(g, QStringLiteral("ConfDelPrj"), tr("Confirm project deletion"), optConfProject);
    addOptionCheck(g, QStringLiteral("ConfDelHist"), tr("Confirm history item deletion"), optConfHistory);
    finish();
}

// --- Antivirus -------------------------------------------------------------

TOptionsAntivirusPage::TOptionsAntivirusPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Antivirus"))
{
    QGroupBox *g = addGroup(tr("Antivirus  "));
    QGridLayout *grid = addGrid(g);
    m_program = new TPathEdit(TPathEdit::File, g);
    m_program->setObjectName(QStringLiteral("AntivirusFileEdit"));
    // Any program, as the system has no one extension for them.
    m_program->setExecutableOnly(true);
    connect(m_program, &TPathEdit::notAProgram, this, [](const QString &file) {
        if (Sucker)
            Sucker->Windows->showMessage(tr("%1 is not a program.").arg(file));
    });
    addField(grid, tr("Antivirus"), m_program);
    // Stored as typed; the history splits them into arguments before it
    // fills in the file, and never runs them through a shell.
    m_params = addEdit(grid, tr("Parameters"), QStringLiteral("AntivirusParams"));
    m_extensions = addEdit(grid, tr("Extensions"), QStringLiteral("AntivirusExt"));
    addText(g, tr("As a parameter, you can use either %file% for the filename, %file8% for the filename in 8.3 format "
                  "or %directory% for the  directory. "));
    finish();
}

void TOptionsAntivirusPage::ReadSettings(TOptions &options)
{
    m_program->setText(options.GetStr(optAntivirus));
    m_params->setText(options.GetStr(optAntivirusParams));
    m_extensions->setText(options.GetStr(optAntiExtensions));
}

void TOptionsAntivirusPage::WriteSettings(TOptions &options)
{
    options.SetStr(optAntivirus, m_program->text());
    options.SetStr(optAntivirusParams, m_params->text());
    options.SetStr(optAntiExtensions, m_extensions->text());
}

// --- Skins -----------------------------------------------------------------

namespace {

void fillSkins(QComboBox *box, QStringList names, const QString &current)
{
    box->clear();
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
    : TOptionsPage(owner, QStringLiteral("Skins"))
{
    QGroupBox *g = addGroup(tr("Skins "));
    QGridLayout *grid = addGrid(g);
    m_tray = makeCombo(g, QStringLiteral("TrayIconsBox"));
    m_bars = makeCombo(g, QStringLiteral("ToolBarsBox"));
    m_drop = makeCombo(g, QStringLiteral("DropBoxes"));
    m_down = makeCombo(g, QStringLiteral("DownSkinBoxes"));
    addField(grid, tr("Tray Icons"), m_tray);
    addField(grid, tr("Toolbars"), m_bars);
    addField(grid, tr("Drop"), m_drop);
    addField(grid, tr("Downloads"), m_down);
    finish();
}

void TOptionsSkinsPage::ReadSettings(TOptions &)
{
    if (!Sucker || !Sucker->Skins)
        return;
    const TSkins &skins = *Sucker->Skins;
    QStringList names;
    skins.ListTray(names);
    fillSkins(m_tray, names, skins.Tray);
    names.clear();
    skins.ListBars(names);
    fillSkins(m_bars, names, skins.Bars);
    names.clear();
    skins.ListDrop(names);
    fillSkins(m_drop, names, skins.Drop);
    names.clear();
    skins.ListDownloads(names);
    fillSkins(m_down, names, skins.Down);
}

void TOptionsSkinsPage::WriteSettings(TOptions &)
{
    if (!Sucker || !Sucker->Skins)
        return;
    TSkins &skins = *Sucker->Skins;
    skins.SetTray(m_tray->currentText());
    skins.SetBars(m_bars->currentText());
    skins.SetDrop(m_drop->currentText());
    skins.Down = m_down->currentText();
}
