/*
 * Fills four Tools submenus and their four tray twins with the commands of the tool plug-ins, and
 * keeps their captions, hints and icons current. BuildPluginMenus runs once, reading every entry
 * of every tool plug-in through guarded, which turns a throwing plug-in into a log line and a
 * skipped entry. Each item's data packs the plug-in and entry indexes, so PluginCommandClick and
 * TranslatePluginMenu can find the plug-in again from the tag alone. ApplyImages reruns on every
 * image-list change, using the image index kept in an action property.
 */
#include "ui/forms/pluginmenus.h"

#include "contract/plugincore.h"
#include "contract/zrtranslator.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/sucker.h"
#include "ui/controls/imagelist.h"
#include "ui/forms/mainimages.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <exception>

namespace {


// The tool plug-in at index, or null.
TPluginTools *toolAt(int index)
{
    // A missing controller or plug-in list gives null, as does an index the list does not resolve.
    TPluginCore *plugin = Sucker && Sucker->Plugins ? Sucker->Plugins->Items(index) : nullptr;
    if (!plugin || plugin->Kind != pkTool)
        return nullptr;
    // The kind check comes first; the cast can still give null if the object is not a
    // TPluginTools.
    return dynamic_cast<TPluginTools *>(plugin);
}

// Runs a call into a plug-in; a failure is logged and gives false.
template<typename F>
bool guarded(TPluginCore *plugin, const char *what, F &&call)
{
    // Stays empty for exceptions not derived from std::exception, which are logged without a
    // reason.
    QString reason;
    try {
        call();
        return true;
    } catch (const std::exception &e) {
        reason = QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    if (Sucker)
        Sucker->Log(QStringLiteral("Plugin %1 failed in %2%3").arg(plugin->Title.toString(), QLatin1String(what), reason));
    return false;
}

} // namespace

TPluginMenus::TPluginMenus(const QList<QMenu *> &menus, const QList<QMenu *> &trayMenus, TImageList *images,
                           QObject *parent)
    : QObject(parent)
    , m_menus(menus)
    , m_trayMenus(trayMenus)
    , m_images(images)
{
    Q_ASSERT(menus.size() == MenuKindCount && trayMenus.size() == MenuKindCount);
    // Empty until the plug-ins are known.
    for (QMenu *menu : m_menus + m_trayMenus)
        menu->menuAction()->setVisible(false);
    // Without an image list items get no icons and ApplyImages is never connected, so it never
    // uses a null list.
    if (m_images)
        connect(m_images, &TImageList::changed, this, &TPluginMenus::ApplyImages);
}

void TPluginMenus::BuildPluginMenus(const ZrTranslator &translator)
{
    // Called before the controller or its plug-ins exist, it returns without setting m_built, so a
    // later call still builds.
    if (m_built || !Sucker || !Sucker->Plugins)
        return;
    m_built = true;
    // Tags hold the plug-in and entry indexes in a byte each.
    const int plugins = std::min(Sucker->Plugins->Count(), 256);
    for (int i = 0; i < plugins; ++i) {
        TPluginTools *tool = toolAt(i);
        if (!tool)
            continue;
        // A negative count gives no entries; j stops at 255, within its byte.
        const int entries = std::clamp(int(tool->EntryCount), 0, 256);
        for (int j = 0; j < entries; ++j) {
            QString caption;
            QString hint;
            QKeySequence shortcut;
            int image = -1;
            int kind = -1;
            // A "-" caption is a separator, for which shortcut and image are not asked for.
            const bool read = guarded(tool, "menu entry", [&] {
                caption = tool->GetCaption(j).toString();
                hint = tool->GetHint(j).toString();
                kind = tool->GetMenuKind(j);
                if (caption != QLatin1String("-")) {
                    shortcut = tool->GetShortCut(j);
                    image = tool->GetImageIndex(j);
                }
            });
            // A throwing plug-in or a menu kind outside the four drops the entry from both menus.
            if (!read || kind < 0 || kind >= MenuKindCount)
                continue;
            // One action per menu, each owned by its menu, so each menu holds its own copy.
            for (QMenu *menu : {m_menus.at(kind), m_trayMenus.at(kind)}) {
                auto *item = new QAction(caption, menu);
                item->setToolTip(hint);
                item->setStatusTip(hint);
                if (caption == QLatin1String("-")) {
                    item->setSeparator(true);
                    item->setData(SeparatorTag);
                } else {
                    const int tag = i * 256 + j;
                    item->setData(tag);
                    item->setShortcut(shortcut);
                    item->setProperty(ImageProperty, image);
                    if (image >= 0 && m_images)
                        item->setIcon(m_images->Icon(image));
                    // The tag is captured by value and the handler is static, so the click keeps
                    // no pointer to the plug-in.
                    connect(item, &QAction::triggered, this, [tag] { PluginCommandClick(tag); });
                }
                menu->addAction(item);
            }
        }
    }
    TranslatePluginMenus(translator);
    // Plug-ins are told the language only when it is not English, compared without case.
    if (Sucker->Options && Sucker->Options->GetStr(optLanguage).compare(QLatin1String("English"), Qt::CaseInsensitive) != 0)
        Sucker->Plugins->SetLanguage(Sucker->Options->GetStr(optLanguage));
    // Submenus that got no item stay hidden, as the constructor left them.
    for (QMenu *menu : m_menus + m_trayMenus)
        menu->menuAction()->setVisible(!menu->actions().isEmpty());
}

void TPluginMenus::PluginCommandClick(int tag)
{
    // Separators carry -1 and run nothing.
    if (tag < 0)
        return;
    // Tag 773 decodes to plug-in (773 / 256) & 255 = 3 and entry 773 & 255 = 5.
    const int entry = tag & 255;
    if (TPluginTools *tool = toolAt((tag / 256) & 255))
        guarded(tool, "Execute", [&] { tool->Execute(entry); });
}

void TPluginMenus::TranslatePluginMenus(const ZrTranslator &translator)
{
    for (TMenuKind kind : {mkExplorers, mkSearch, mkMisc}) {
        TranslatePluginMenu(m_menus.at(kind), translator);
        TranslatePluginMenu(m_trayMenus.at(kind), translator);
    }
}

void TPluginMenus::TranslatePluginMenu(QMenu *menu, const ZrTranslator &translator)
{
    if (!menu)
        return;
    const QString section = QLatin1String(SectionName);
    for (QAction *item : menu->actions()) {
        bool isTag = false;
        const int tag = item->data().toInt(&isTag);
        // Skips separators and any action whose data is not a number.
        if (!isTag || tag < 0)
            continue;
        TPluginTools *tool = toolAt((tag & 65535) / 256);
        if (!tool)
            continue;
        // Without a translation the item shows what the plug-in gives, which
        // follows the language the plug-in was told last.
        const int entry = tag & 255;
        QString key;
        QString caption;
        QString hint;
        if (!guarded(tool, "menu entry", [&] {
                key = tool->GetName(entry).toString();
                caption = tool->GetCaption(entry).toString();
                hint = tool->GetHint(entry).toString();
            }))
            continue;
        // A plug-in giving no name keeps its own caption and hint; otherwise each is replaced only
        // when the section has text for it, the hint under the name plus "Hint".
        if (!key.isEmpty()) {
            const QString translated = translator.SectionText(section, key);
            if (!translated.isEmpty())
                caption = translated;
            const QString translatedHint = translator.SectionText(section, key + QStringLiteral("Hint"));
            if (!translatedHint.isEmpty())
                hint = translatedHint;
        }
        item->setText(caption);
        item->setToolTip(hint);
        item->setStatusTip(hint);
    }
}

void TPluginMenus::ApplyImages()
{
    for (QMenu *menu : m_menus + m_trayMenus) {
        for (QAction *item : menu->actions()) {
            // Separators and entries with no image have no valid index and keep their state.
            const int image = item->property(ImageProperty).isValid() ? item->property(ImageProperty).toInt() : -1;
            if (image >= 0)
                item->setIcon(m_images->Icon(image));
        }
    }
}
