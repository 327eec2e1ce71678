/*
 * Builds and runs the Preferences dialog: a tree made from the fixed Nodes table, one page widget
 * for each node that has a page name, and a stacked area showing the selected node's page or an
 * empty placeholder. ShowOptions makes the single dialog, has the plug-ins save their sections,
 * fills the pages through ReadSettings and runs it modally. On OK, accept asks every page for a
 * refused field before WriteSettings and closing; ShowOptions then saves the options file, starts
 * downloads and refreshes the windows. The global foOptions names the live dialog, so a second
 * request only brings it forward.
 */
#include "ui/forms/options.h"

#include "base/programfolder.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/forms/optionsblocking.h"
#include "ui/forms/optionsftp.h"
#include "ui/forms/optionshotkeys.h"
#include "ui/forms/optionshttp.h"
#include "ui/forms/optionsnntp.h"
#include "ui/forms/optionspage.h"
#include "ui/forms/optionsplugins.h"
#include "ui/forms/optionsproxy.h"
#include "ui/forms/optionsremote.h"
#include "ui/forms/optionssounds.h"
#include "ui/forms/optionssettings.h"
#include "ui_options.h"

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>

// Set in FormCreate and cleared in the destructor; being a QPointer, it also goes null if the
// dialog is deleted any other way.
QPointer<TfoOptions> foOptions;

namespace {

struct Node
{
    int Parent;          // index of the parent node, -1 at the top
    const char *Caption;
    const char *Page;    // page name, null for a node without a page
    // Null for the group nodes, and actHelpExecute then runs nothing.
    const char *Help;    // the assistant's script for the page
};

// The tree in its fixed order; plug-ins and the window interface number the
// pages by these positions.
constexpr Node Nodes[TfoOptions::NodeCount] = {
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Interface"), "INTERFACE", "Options_Interface"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "History"), "HISTORY", "Options_History"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Downloads"), "DOWNLOADS", "Options_Downloads"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Speed"), "SPEED", "Options_Speed"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Monitor"), "MONITOR", "Options_Monitor"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Sounds"), "SOUNDS", "Options_Sounds"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Projects"), "PROJECTS", "Options_Project"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Hints"), "MESSAGES", "Options_Messages"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Confirmations"), "CONFIRMATIONS", "Options_Confirmations"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Hotkeys"), "HOTKEYS", "Options_Hotkeys"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Antivirus"), "ANTIVIRUS", "Options_Virus"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Plugins"), "PLUGINS", "Options_Plugins"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Skins"), "SKINS", "Options_Skins"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Ads Filtering"), nullptr, nullptr},
    {13, QT_TRANSLATE_NOOP("TfoOptions", "Banners"), "FILTERS", "Options_Filters"},
    {13, QT_TRANSLATE_NOOP("TfoOptions", "Popups"), "POPUPS", "Options_Popups"},
    {13, QT_TRANSLATE_NOOP("TfoOptions", "Spams"), "SPAMS", "Options_Spams"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Connections"), nullptr, nullptr},
    {17, QT_TRANSLATE_NOOP("TfoOptions", "HTTP"), "HTTP", "Options_Http"},
    {17, QT_TRANSLATE_NOOP("TfoOptions", "FTP"), "FTP", "Options_Ftp"},
    {17, QT_TRANSLATE_NOOP("TfoOptions", "NNTP"), "NNTP", "Options_Nntp"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Remote Control"), nullptr, nullptr},
    {21, QT_TRANSLATE_NOOP("TfoOptions", "HTTP"), "REMOTE", "Options_Remote"},
    {21, QT_TRANSLATE_NOOP("TfoOptions", "Email"), "REMOTEPOP", "Options_RemPop"},
    {-1, QT_TRANSLATE_NOOP("TfoOptions", "Proxies"), nullptr, nullptr},
    {24, QT_TRANSLATE_NOOP("TfoOptions", "HTTP"), "HTTPPROXY", "Options_HttpProxy"},
    {24, QT_TRANSLATE_NOOP("TfoOptions", "FTP"), "FTPPROXY", "Options_FtpProxy"},
};

// Each tree item keeps its row number in Nodes under this role, so OptionsTreeChange,
// ActivePageName and actHelpExecute can map an item back to its row.
constexpr int NodeRole = Qt::UserRole;

} // namespace

TfoOptions::TfoOptions(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoOptions>())
{
    ui->setupUi(this);
    FormCreate();
}

TfoOptions::~TfoOptions()
{
    // Clears the global only while it still names this dialog.
    if (foOptions == this)
        foOptions = nullptr;
    // The size is stored so that FormCreate of the next dialog can open at it.
    if (Sucker && Sucker->Options) {
        Sucker->Options->SetInt(optOptionsWidth, width());
        Sucker->Options->SetInt(optOptionsHeight, height());
    }
    // The controls go after the pages' own members and this dialog's: what
    // they would report on their way out must reach nobody.
    const QList<QObject *> controls = findChildren<QObject *>();
    for (QObject *control : controls)
        control->blockSignals(true);
}

void TfoOptions::FormCreate()
{
    foOptions = this;
    setObjectName(QStringLiteral("foOptions"));
    setModal(true);
    Updating = false;

    // The placeholder shown for group nodes such as "Connections", whose Page is null.
    m_noPage = new QWidget(ui->PageControl);
    m_noPage->setObjectName(QStringLiteral("NoPage"));
    ui->PageControl->addWidget(m_noPage);
    // Nodes lists every parent before its children (13 before 14-16), so m_nodes[n.Parent] already
    // exists when a child item is made.
    for (int node = 0; node < NodeCount; ++node) {
        const Node &n = Nodes[node];
        const QString caption = tr(n.Caption);
        QTreeWidgetItem *item = n.Parent < 0 ? new QTreeWidgetItem(ui->OptionsTree, QStringList(caption))
                                             : new QTreeWidgetItem(m_nodes[n.Parent], QStringList(caption));
        item->setData(0, NodeRole, node);
        m_nodes[node] = item;
        if (n.Page) {
            // CreatePage gives null for a number it has no case for, leaving m_pages[node] null
            // and the node on the placeholder.
            m_pages[node] = CreatePage(node);
            if (m_pages[node])
                ui->PageControl->addWidget(m_pages[node]);
        }
    }
    ui->OptionsTree->expandAll();
    ui->PageControl->setCurrentWidget(m_noPage);
    // Connected before the first current item is set, so selecting node 0 below already switches
    // the stack from the placeholder to the Interface page.
    connect(ui->OptionsTree, &QTreeWidget::currentItemChanged, this, &TfoOptions::OptionsTreeChange);
    ui->OptionsTree->setCurrentItem(m_nodes[0]);

    connect(ui->OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_actHelp = new QAction(tr("&Help"), this);
    m_actHelp->setObjectName(QStringLiteral("actHelp"));
    m_actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    m_actHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(m_actHelp);
    connect(m_actHelp, &QAction::triggered, this, &TfoOptions::actHelpExecute);
    // The Help button triggers the action, so F1 and the button take one path.
    connect(ui->HelpButton, &QPushButton::clicked, m_actHelp, &QAction::trigger);

    int w = 0;
    int h = 0;
    if (Sucker && Sucker->Options) {
        w = int(Sucker->Options->GetInt(optOptionsWidth));
        h = int(Sucker->Options->GetInt(optOptionsHeight));
    }
    // A missing or smaller stored size falls back to the minimum in that dimension; e.g. a stored
    // 300x600 gives 486x600.
    resize(qMax(w, MinWidth), qMax(h, MinHeight));
}

TOptionsPage *TfoOptions::CreatePage(int node)
{
    // The case numbers must match the rows of Nodes; 13, 17, 21 and 24 are group nodes without
    // pages and fall to the default.
    switch (node) {
    case 0: return new TOptionsInterfacePage(this);
    case 1: return new TOptionsHistoryPage(this);
    case 2: return new TOptionsDownloadsPage(this);
    case 3: return new TOptionsSpeedPage(this);
    case 4: return new TOptionsMonitorPage(this);
    case 5: return new TOptionsSoundsPage(this);
    case 6: return new TOptionsProjectsPage(this);
    case 7: return new TOptionsHintsPage(this);
    case 8: return new TOptionsConfirmationsPage(this);
    case 9: return new TOptionsHotkeysPage(this);
    case 10: return new TOptionsAntivirusPage(this);
    case 11: return new TOptionsPluginsPage(this);
    case 12: return new TOptionsSkinsPage(this);
    case 14: return new TOptionsFiltersPage(this);
    case 15: return new TOptionsPopupsPage(this);
    case 16: return new TOptionsSpamPage(this);
    case 18: return new TOptionsHttpPage(this);
    case 19: return new TOptionsFtpPage(this);
    case 20: return new TOptionsNntpPage(this);
    case 22: return new TOptionsRemotePage(this);
    case 23: return new TOptionsMailPage(this);
    case 25: return new TOptionsProxyPage(this, TOptionsProxyPage::Http);
    case 26: return new TOptionsProxyPage(this, TOptionsProxyPage::Ftp);
    default: return nullptr;
    }
}

QTreeWidget *TfoOptions::OptionsTree() const
{
    return ui->OptionsTree;
}

TOptionsPage *TfoOptions::Page(int node) const
{
    // Out-of-range numbers give null, as group nodes do.
    return node >= 0 && node < NodeCount ? m_pages[node] : nullptr;
}

QString TfoOptions::PageNameOf(int node)
{
    // Out-of-range numbers and group nodes both give an empty name.
    if (node < 0 || node >= NodeCount || !Nodes[node].Page)
        return QString();
    return QString::fromLatin1(Nodes[node].Page);
}

void TfoOptions::showEvent(QShowEvent *event)
{
    TSForm::showEvent(event);
    // To the front without staying above other windows.
    raise();
    activateWindow();
}

void TfoOptions::Loaded()
{
    TSForm::Loaded();
    // A stored size smaller than the pages (the old default among them)
    // would open on scroll bars and cut fields; the screen bounds the growth.
    QSize fit = PagesFittingSize();
    // Without a screen the fitting size is used unbounded.
    if (const QScreen *shown = screen())
        fit = fit.boundedTo(shown->availableSize());
    // expandedTo only grows: in each dimension the larger of the current size and the fit is kept.
    resize(size().expandedTo(fit));
}

QSize TfoOptions::PagesFittingSize()
{
    // The page area asks for the largest page while the dialog is measured,
    // then gives way to its scroll bars again.
    ui->PageScroll->setMinimumSize(ui->PageControl->sizeHint());
    // sizeHint now includes PageControl's hint, which for a stacked widget is the largest of its
    // pages.
    const QSize fit = sizeHint();
    // Released again so the user can shrink the dialog below the fit and scroll instead.
    ui->PageScroll->setMinimumSize(QSize(0, 0));
    return fit;
}

void TfoOptions::OptionsTreeChange(QTreeWidgetItem *current)
{
    // A cleared selection gives -1, which Page maps to null and so to the placeholder.
    const int node = current ? current->data(0, NodeRole).toInt() : -1;
    TOptionsPage *page = Page(node);
    ui->PageControl->setCurrentWidget(page ? static_cast<QWidget *>(page) : m_noPage);
}

bool TfoOptions::SelectPage(const QString &name)
{
    // Page names in Nodes are all upper case, so upper-casing the request makes the match ignore
    // case; e.g. "http" selects node 18, not node 25 with its "HTTPPROXY".
    const QString wanted = name.toUpper();
    for (int node = 0; node < NodeCount; ++node) {
        if (Nodes[node].Page && wanted == QLatin1String(Nodes[node].Page)) {
            // Changing the current item fires OptionsTreeChange, which shows the page.
            ui->OptionsTree->setCurrentItem(m_nodes[node]);
            return true;
        }
    }
    return false;
}

QString TfoOptions::ActivePageName() const
{
    const QTreeWidgetItem *current = ui->OptionsTree->currentItem();
    return current ? PageNameOf(current->data(0, NodeRole).toInt()) : QString();
}

void TfoOptions::actHelpExecute()
{
    const QTreeWidgetItem *current = ui->OptionsTree->currentItem();
    if (!current || !Sucker)
        return;
    // The role holds a row number written in FormCreate, where every item was made from a row of
    // Nodes.
    const Node &n = Nodes[current->data(0, NodeRole).toInt()];
    if (n.Help)
        Sucker->ExecAgent(QString::fromLatin1(n.Help), this);
}

void TfoOptions::accept()
{
    // Pages are checked in node order and the first refused field wins; nothing is written while
    // any page refuses.
    for (int node = 0; node < NodeCount; ++node) {
        QString reason;
        QWidget *field = m_pages[node] ? m_pages[node]->RefusedField(&reason) : nullptr;
        if (!field)
            continue;
        // The page shows first, so the message stands beside the field.
        ui->OptionsTree->setCurrentItem(m_nodes[node]);
        if (Sucker)
            Sucker->Windows->showMessage(reason);
        field->setFocus();
        return;
    }
    WriteSettings();
    TSForm::accept();
}

void TfoOptions::ReadSettings()
{
    if (!Sucker || !Sucker->Options)
        return;
    // Group nodes hold null pages and are skipped.
    for (TOptionsPage *page : m_pages)
        if (page)
            page->ReadSettings(*Sucker->Options);
}

void TfoOptions::WriteSettings()
{
    if (!Sucker || !Sucker->Options)
        return;
    // What the plug-ins keep in their sections goes in first, so that what
    // the pages write comes last.
    Sucker->Plugins->SaveOptions();
    for (TOptionsPage *page : m_pages)
        if (page)
            page->WriteSettings(*Sucker->Options);
}

bool TfoOptions::ShowOptions(const QString &page, QWidget *parent)
{
    // An open dialog is reused: only the page changes and the window comes forward, and false
    // tells the caller no new dialog ran.
    if (foOptions) {
        if (!page.isEmpty())
            foOptions->SelectPage(page);
        if (foOptions->isMinimized())
            foOptions->showNormal();
        foOptions->raise();
        foOptions->activateWindow();
        return false;
    }
    if (!Sucker)
        return false;
    // Guarded because exec runs its own event loop, during which the dialog may be destroyed; the
    // checks after it then see null.
    QPointer<TfoOptions> dialog = new TfoOptions(parent);
    // The plug-ins write their sections into the options before the pages read them.
    Sucker->Plugins->SaveOptions();
    dialog->ReadSettings();
    if (!page.isEmpty())
        dialog->SelectPage(page);
    const int result = dialog->exec();
    // The program may have been closed, or be closing, while the dialog ran.
    if (result == QDialog::Accepted && dialog && Sucker && !Sucker->Closing) {
        Sucker->Plugins->OptionsChanged();
        // Without a set options file, Options.xml in the program folder is written.
        const QString file = Sucker->OptionsFile.isEmpty() ? ProgramFolder::filePath(QStringLiteral("Options.xml"))
                                                           : Sucker->OptionsFile;
        Sucker->SaveToFile(file, false);
        Sucker->StartDownloads();
        Sucker->Windows->updateFromOptions();
    }
    // Deleting through a null pointer does nothing, so a dialog already gone is not deleted twice.
    delete dialog.data();
    return true;
}
