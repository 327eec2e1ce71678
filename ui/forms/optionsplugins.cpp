#include "ui/forms/optionsplugins.h"

#include "contract/plugincore.h"
#include "core/plugins.h"
#include "core/sucker.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include <exception>

namespace {
constexpr int IndexRole = Qt::UserRole;
}

TOptionsPluginsPage::TOptionsPluginsPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Plugins"))
{
    QGroupBox *g = addGroup(tr("Plugins "));
    m_list = new QListWidget(g);
    m_list->setObjectName(QStringLiteral("PluginsList"));
    groupLayout(g)->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    m_about = new QPushButton(tr("&About"), g);
    m_about->setObjectName(QStringLiteral("PAboutButton"));
    m_options = new QPushButton(tr("&Options"), g);
    m_options->setObjectName(QStringLiteral("POptionsButton"));
    buttons->addStretch();
    buttons->addWidget(m_about);
    buttons->addWidget(m_options);
    groupLayout(g)->addLayout(buttons);
    connect(m_list, &QListWidget::currentRowChanged, this, &TOptionsPluginsPage::PluginsListChange);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TOptionsPluginsPage::POptionsButtonClick);
    connect(m_about, &QPushButton::clicked, this, &TOptionsPluginsPage::PAboutButtonClick);
    connect(m_options, &QPushButton::clicked, this, &TOptionsPluginsPage::POptionsButtonClick);
    PluginsListChange();
}

void TOptionsPluginsPage::ReadSettings(TOptions &)
{
    m_list->clear();
    if (Sucker && Sucker->Plugins) {
        for (int i = 0; i < Sucker->Plugins->Count(); ++i) {
            auto *item = new QListWidgetItem(Sucker->Plugins->Items(i)->Title.toString(), m_list);
            item->setData(IndexRole, i);
        }
    }
    PluginsListChange();
}

TPluginCore *TOptionsPluginsPage::selected() const
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item || !Sucker || !Sucker->Plugins)
        return nullptr;
    return Sucker->Plugins->Items(item->data(IndexRole).toInt());
}

void TOptionsPluginsPage::PluginsListChange()
{
    const TPluginCore *plugin = selected();
    m_about->setEnabled(plugin && (plugin->Flags & HasAbout));
    m_options->setEnabled(plugin && (plugin->Flags & HasOptions));
}

namespace {

// A plug-in's own box may fail in any way: it is logged, the dialog stays.
template<typename F>
void guarded(TPluginCore *plugin, const char *what, F &&call)
{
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
    if (plugin && (plugin->Flags & HasOptions))
        guarded(plugin, "ShowOptions", [](TPluginCore *p) { p->ShowOptions(); });
}
