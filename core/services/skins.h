#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

class XmlElement;

// Where a skin change goes beyond the skins object. Unset hooks do nothing.
struct TSkinsHooks
{
    // The tool-bar picture folder (empty: built-in pictures): the main
    // window reloads its pictures and redraws its tool bar.
    std::function<void(const QString &folder)> BarsChanged;
    // The same folder for every plug-in.
    std::function<void(const QString &folder)> PluginsSkin;
    // The drop target loads the skin of that name.
    std::function<void(const QString &name)> DropChanged;
};

// The four skins the user chose: tool-bar pictures, tray icons, the drop
// target's look and the per-download tray icons. A skin is a folder under
// "Skins/<kind>/" in the program folder; the empty name is the built-in look.
class TSkins
{
public:
    explicit TSkins(TSkinsHooks hooks = {});
    ~TSkins();

    TSkins(const TSkins &) = delete;
    TSkins &operator=(const TSkins &) = delete;

    void setHooks(TSkinsHooks hooks) { m_hooks = std::move(hooks); }
    TSkinsHooks &hooks() { return m_hooks; }

    QString Bars;
    // A line feed at first, so that the first SetTray always applies.
    QString Tray = QStringLiteral("\n");
    // -1 after the tray icons changed: the controller shows the icon again.
    int TrayState = 0;
    QIcon TrayOn;
    QIcon TrayPopup;
    QIcon TrayOff;
    QString Drop;
    // Per-download tray icon skin: a folder under "Skins/Downloads/"; empty
    // means the built-in images.
    QString Down;

    void ListBars(QStringList &list) const { ListFolders(list, QStringLiteral("ToolBars")); }
    void ListTray(QStringList &list) const { ListFolders(list, QStringLiteral("Tray")); }
    void ListDrop(QStringList &list) const { ListFolders(list, QStringLiteral("Drop")); }
    void ListDownloads(QStringList &list) const { ListFolders(list, QStringLiteral("Downloads")); }
    static void ListFolders(QStringList &list, const QString &kind);

    void SetBars(const QString &name);
    void SetTray(const QString &name);
    void SetDrop(const QString &name);

    void LoadFromXml(const XmlElement *element);
    void SaveToXml(XmlElement *element) const;

    // A skin name is one plain folder name: no separators, not "." or "..".
    static bool IsValidName(const QString &name);
    // The folder of a skin, ending in "/"; empty for the built-in look or a
    // name that is not a plain folder name.
    static QString SkinFolder(const QString &kind, const QString &name);
    // The file of that name in folder, letter case ignored; empty when none.
    static QString FindFile(const QString &folder, const QString &name);
    // Replaces icon with the picture in file; a missing or unreadable file
    // leaves it as it was. False when it was left.
    static bool LoadIcon(const QString &file, QIcon &icon);
    // The program's icon: "sivano" of the icon theme, or the built-in one
    // (same picture) when the program is not installed.
    static QIcon ProgramIcon();

private:
    void loadBuiltInTray();

    TSkinsHooks m_hooks;
};
