/*
 * Resolves each chosen skin name to a folder "Skins/<kind>/<name>/" in the program folder and
 * tells the rest of the program through the hooks when tool bars or the drop target change. A name
 * that fails IsValidName or has no folder falls back to the empty name, the built-in look. Tray
 * icons are read from files in the skin folder, found with letter case ignored, and the pictures
 * compiled into ":/builtin/" fill any icon still missing. LoadFromXml goes through the setters, so
 * loading stored names loads icons and fires hooks just as a choice in the dialog does.
 */
#include "core/services/skins.h"

#include "base/programfolder.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

// The resource file is compiled into the static core library; its
// registration must be referenced from here to be linked in.
static void initBuiltInResources()
{
    Q_INIT_RESOURCE(builtin);
}

TSkins::TSkins(TSkinsHooks hooks) : m_hooks(std::move(hooks))
{
    // Registering here makes the ":/builtin/" pictures readable before the first SetTray falls
    // back to them.
    initBuiltInResources();
}

TSkins::~TSkins() = default;

void TSkins::ListFolders(QStringList &list, const QString &kind)
{
    const QDir dir(ProgramFolder::filePath(QStringLiteral("Skins/") + kind));
    // Only subfolders count, in the order the file system gives them; names that fail IsValidName
    // are left out, so every listed name can be passed back to SkinFolder.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &name : names) {
        if (IsValidName(name))
            list.append(name);
    }
}

bool TSkins::IsValidName(const QString &name)
{
    // These checks keep a name from leaving its kind's folder: "..", "a/b" or "a\b" would reach
    // other folders, and a zero character would cut the path short.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

QString TSkins::SkinFolder(const QString &kind, const QString &name)
{
    if (!IsValidName(name))
        return QString();
    // For kind "Tray" and name "Blue" this is the program folder's "Skins/Tray/Blue/"; the empty
    // name fails IsValidName and gives an empty string.
    return ProgramFolder::filePath(QStringLiteral("Skins/%1/%2/").arg(kind, name));
}

QString TSkins::FindFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // Files are sorted by name, so when two files differ only in letter case, the first in
        // that order is used.
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    }
    return QString();
}

bool TSkins::LoadIcon(const QString &file, QIcon &icon)
{
    if (file.isEmpty())
        return false;
    QImageReader reader(file);
    const QImage image = reader.read();
    // Icons are pixmaps, which need the windowing system; without it (a
    // program without windows) there is no tray to show them either.
    if (image.isNull() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    icon = QIcon(QPixmap::fromImage(image));
    return true;
}

void TSkins::SetBars(const QString &name)
{
    // Choosing the current skin again does nothing, and the hooks are not called.
    if (name == Bars)
        return;
    Bars = name;
    QString folder;
    if (!name.isEmpty()) {
        folder = SkinFolder(QStringLiteral("ToolBars"), name);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            Bars.clear();
    }
    // The hooks run for the built-in look as well, then with an empty folder.
    if (m_hooks.BarsChanged)
        m_hooks.BarsChanged(folder);
    if (m_hooks.PluginsSkin)
        m_hooks.PluginsSkin(folder);
}

void TSkins::SetTray(const QString &name)
{
    if (name == Tray)
        return;
    Tray = name;
    // Set before any icon is loaded, so the controller shows the icon again even when the new skin
    // fell back to the built-in look.
    TrayState = -1;
    const QString folder = SkinFolder(QStringLiteral("Tray"), name);
    // The empty name also ends here, because SkinFolder gives an empty string for it.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Tray.clear();
        loadBuiltInTray();
        return;
    }
    // A skin replaces only the icons it has; the others keep what they
    // were, and at start that is the built-in look rather than no icon.
    if (TrayOn.isNull() || TrayOff.isNull() || TrayPopup.isNull())
        loadBuiltInTray();
    // A skin without one of these files keeps the icon it had, because LoadIcon leaves a missing
    // file's icon unchanged.
    LoadIcon(FindFile(folder, QStringLiteral("On.ico")), TrayOn);
    LoadIcon(FindFile(folder, QStringLiteral("Off.ico")), TrayOff);
    LoadIcon(FindFile(folder, QStringLiteral("Popup.ico")), TrayPopup);
}

void TSkins::loadBuiltInTray()
{
    LoadIcon(QStringLiteral(":/builtin/trayoff.png"), TrayOff);
    LoadIcon(QStringLiteral(":/builtin/trayon.png"), TrayOn);
    LoadIcon(QStringLiteral(":/builtin/traypopup.png"), TrayPopup);
}

QIcon TSkins::ProgramIcon()
{
    initBuiltInResources();
    QIcon builtIn;
    // One file per size, so the icon can pick the closest picture for the tray, title bar or task
    // bar.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/builtin/sivano%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("sivano"), builtIn);
}

void TSkins::SetDrop(const QString &name)
{
    // Unlike the other setters, there is no check for the same name, so the hook runs on every
    // call.
    Drop = name;
    if (m_hooks.DropChanged)
        m_hooks.DropChanged(name);
}

void TSkins::LoadFromXml(const XmlElement *element)
{
    // Without a stored element only tray and tool bars go back to the built-in look; Drop and Down
    // keep their values.
    if (!element) {
        SetTray(QString());
        SetBars(QString());
        return;
    }
    SetTray(element->attribute(QStringLiteral("Tray")));
    SetBars(element->attribute(QStringLiteral("Bars")));
    SetDrop(element->attribute(QStringLiteral("Drop")));
    // Down is only stored here; nothing in this file loads a picture for it.
    Down = element->attribute(QStringLiteral("Down"));
}

void TSkins::SaveToXml(XmlElement *element) const
{
    if (!element)
        return;
    // The line feed only forces the first load; stored, it would stop it.
    element->setAttribute(QStringLiteral("Tray"), Tray == QLatin1String("\n") ? QString() : Tray);
    element->setAttribute(QStringLiteral("Bars"), Bars);
    element->setAttribute(QStringLiteral("Drop"), Drop);
    element->setAttribute(QStringLiteral("Down"), Down);
}
