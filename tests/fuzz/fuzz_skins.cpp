// The skins a user puts into the program folder: the names the settings
// keep, the tray icons, and the drop target's layout and pictures. Input
// that reads as XML is tried as the settings' "Skins" element and as a drop
// layout; any other input as every picture a skin may hold. A name never
// leads outside the skins folder, the names save as they were read, and the
// drop target draws whatever it took.
#include "fuzztree.h"
#include "fuzzwindows.h"

#include "base/filesafety.h"
#include "base/programfolder.h"
#include "core/services/skins.h"
#include "ui/forms/droptarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QStringList &kinds()
{
    static const QStringList k = {QStringLiteral("Tray"), QStringLiteral("ToolBars"), QStringLiteral("Drop"),
                                  QStringLiteral("Downloads")};
    return k;
}

QString skinFile(const QString &kind, const QString &name)
{
    return ProgramFolder::filePath(QStringLiteral("Skins/%1/Fuzz/%2").arg(kind, name));
}

void put(const QString &file, const QByteArray &data)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        fuzzFail("a skin file could not be written");
}

void clearDropSkin()
{
    for (const char *name : {"Skin.xml", "Active.bmp", "Inactive.bmp", "Bars.bmp", "ActiveMask.bmp"})
        QFile::remove(skinFile(QStringLiteral("Drop"), QLatin1String(name)));
}

QByteArray savedNames(const TSkins &skins)
{
    XmlDocument doc(QStringLiteral("Skins"));
    skins.SaveToXml(doc.root());
    return doc.saveToData();
}

void checkNames(const XmlElement *element, const QByteArray &input)
{
    for (const QString &kind : kinds()) {
        const QString folder = ProgramFolder::filePath(QStringLiteral("Skins/") + kind);
        for (const char *attribute : {"Tray", "Bars", "Drop", "Down"}) {
            const QString found = TSkins::SkinFolder(kind, element->attribute(QLatin1String(attribute)));
            if (!found.isEmpty() && !FileSafety::liesInside(found, folder))
                fuzzFail("a skin name leads outside the skins folder", input, found.toUtf8());
        }
    }
    TSkins first;
    first.LoadFromXml(element);
    const QByteArray s1 = savedNames(first);
    XmlDocument again;
    if (!again.loadFromData(s1))
        fuzzFail("saved skin names do not load", s1);
    TSkins second;
    second.LoadFromXml(again.root());
    const QByteArray s2 = savedNames(second);
    keepWritten(s1);
    if (s1 != s2)
        fuzzFail("the skin names changed from one save to the next", s1, s2);
}

void drawDropTarget()
{
    TfoDropTarget target;
    target.setAttribute(Qt::WA_DeleteOnClose, false);
    if (!target.LoadSkin(QStringLiteral("Fuzz")))
        return;
    for (const qint32 speed : {0, 1, 2147483647, 1234})
        target.Update(QStringLiteral("12,3 KB/s"), speed);
    if (target.Picture().isNull())
        fuzzFail("the drop target drew nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("SIVANO_HOME", QFile::encodeName(home.path()));
        for (const QString &kind : kinds())
            QDir().mkpath(skinFile(kind, QString()));
        return true;
    }();
    (void)ready;
    offscreenApplication();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    clearDropSkin();
    XmlDocument doc;
    if (size > 0 && data[0] == '<' && doc.loadFromData(input)) {
        checkNames(doc.root(), input);
        put(skinFile(QStringLiteral("Drop"), QStringLiteral("Skin.xml")), input);
    } else {
        put(skinFile(QStringLiteral("Tray"), QStringLiteral("On.ico")), input);
        TSkins tray;
        tray.SetTray(QStringLiteral("Fuzz"));
        for (const char *picture : {"Active.bmp", "Bars.bmp", "ActiveMask.bmp"})
            put(skinFile(QStringLiteral("Drop"), QLatin1String(picture)), input);
    }
    drawDropTarget();
    QCoreApplication::processEvents();
    return 0;
}
