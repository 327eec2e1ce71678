#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TImageList;
class ZrTranslator;

// The tool plug-ins' commands in the main window: four submenus (Explorers,
// Search, P2P, Misc) under Tools and the same four under the tray menu's
// Tools. Each entry of a tool plug-in gives one item in each, whose data is
// its tag: plug-in index x 256 + entry index, or -1 for a separator.
class TPluginMenus : public QObject
{
    Q_OBJECT

public:
    enum TMenuKind { mkExplorers, mkSearch, mkP2P, mkMisc, MenuKindCount };

    // menus: the Tools submenus by kind; trayMenus: the tray's, likewise.
    TPluginMenus(const QList<QMenu *> &menus, const QList<QMenu *> &trayMenus, TImageList *images,
                 QObject *parent = nullptr);

    // Fills the submenus from the controller's plug-ins, once; a submenu
    // shows only when it has items. The items take the current language.
    void BuildPluginMenus(const ZrTranslator &translator);
    // Runs the command of an item's tag on its plug-in.
    static void PluginCommandClick(int tag);
    // Captions and hints from the language file's "Plugins" section; the
    // P2P submenus keep what the plug-ins gave.
    void TranslatePluginMenus(const ZrTranslator &translator);
    static void TranslatePluginMenu(QMenu *menu, const ZrTranslator &translator);

    QMenu *Menu(TMenuKind kind) const { return m_menus.value(kind); }
    QMenu *TrayMenu(TMenuKind kind) const { return m_trayMenus.value(kind); }

    static constexpr int SeparatorTag = -1;
    static constexpr const char *SectionName = "Plugins";

private:
    void ApplyImages();

    QList<QMenu *> m_menus;
    QList<QMenu *> m_trayMenus;
    TImageList *m_images;
    bool m_built = false;
};
