/*
 * Shows the loaded plug-ins in a list and lets the user open the selected plug-in's About or
 * Options box. ReadSettings refills the list from Sucker->Plugins and stores each plug-in's
 * position under IndexRole; selected() maps the current row back through that index.
 * PluginsListChange enables each button only when the selected plug-in's Flags have the matching
 * bit. The click handlers check the same bit again and call through guarded(), which logs any
 * exception so it does not leave the slot.
 */
#include "ui/forms/optionsplugins.h"

#include "contract/plugincore.h"
#include "core/plugins.h"
#include "core/sucker.h"

#include "ui_optionsplugins.h"

#include <QListWidget>
#include <QPushButton>

#include <exception>

namespace {
// Each item keeps its plug-in's position in Sucker->Plugins here, so a selection maps back to a
// plug-in by index and not by title.
constexpr int IndexRole = Qt::UserRole;
}

TOptionsPluginsPage::TOptionsPluginsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsPluginsPage>())
{
    ui->setupUi(this);
    connect(ui->PluginsList, &QListWidget::currentRowChanged, this, &TOptionsPluginsPage::PluginsListChange);
    connect(ui->PluginsList, &QListWidget::itemDoubleClicked, this, &TOptionsPluginsPage::POptionsButtonClick);
    connect(ui->PAboutButton, &QPushButton::clicked, this, &TOptionsPluginsPage::PAboutButtonClick);
    connect(ui->POptionsButton, &QPushButton::clicked, this, &TOptionsPluginsPage::POptionsButtonClick);
    // Runs before any item exists, so both buttons start disabled.
    PluginsListChange();
}

TOptionsPluginsPage::~TOptionsPluginsPage() = default;

void TOptionsPluginsPage::ReadSettings(TOptions &)
{
    ui->PluginsList->clear();
    if (Sucker && Sucker->Plugins) {
        for (int i = 0; i < Sucker->Plugins->Count(); ++i) {
            auto *item = new QListWidgetItem(Sucker->Plugins->Items(i)->Title.toString(), ui->PluginsList);
            item->setData(IndexRole, i);
        }
    }
    // Called directly so the buttons match the new current row, which may be none.
    PluginsListChange();
}

TPluginCore *TOptionsPluginsPage::selected() const
{
    const QListWidgetItem *item = ui->PluginsList->currentItem();
    if (!item || !Sucker || !Sucker->Plugins)
        return nullptr;
    // The stored index is used as is, so the list must have been filled from the current Plugins
    // collection.
    return Sucker->Plugins->Items(item->data(IndexRole).toInt());
}

void TOptionsPluginsPage::PluginsListChange()
{
    const TPluginCore *plugin = selected();
    ui->PAboutButton->setEnabled(plugin && (plugin->Flags & HasAbout));
    ui->POptionsButton->setEnabled(plugin && (plugin->Flags & HasOptions));
}

namespace {

// A plug-in's own box may fail in any way: it is logged, the dialog stays.
template<typename F>
void guarded(TPluginCore *plugin, const char *what, F &&call)
{
    // A std::exception adds its what() text to the log line; anything else logs only the plug-in
    // title and the call name.
    try {
        call(plugin);
    } catch (const std::exception &e) {
        Sucker->Log(QStringLiteral("Plugin %1 %2 failed: %3").arg(plugin->Title.toString(), QLatin1String(what),
                                                                   QString::fromLocal8Bit(e.what())));
    } catch (...) {
        Sucker->Log(QStringLiteral("Plugin %1 %2 failed").arg(plugin->Title.toString(), QLatin1String(what)));
    }
}

} // namespace

void TOptionsPluginsPage::PAboutButtonClick()
{
    TPluginCore *plugin = selected();
    if (plugin && (plugin->Flags & HasAbout))
        guarded(plugin, "ShowAbout", [](TPluginCore *p) { p->ShowAbout(); });
}

void TOptionsPluginsPage::POptionsButtonClick()
{
    TPluginCore *plugin = selected();
    // The bit is checked here as well because a double-click on an item reaches this slot without
    // going through the button, which may be disabled.
    if (plugin && (plugin->Flags & HasOptions))
        guarded(plugin, "ShowOptions", [](TPluginCore *p) { p->ShowOptions(); });
}
