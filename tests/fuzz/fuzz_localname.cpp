// Addresses and posters' file names turned into local files. The first byte
// picks how: a plain download, a project's site layout, a news attachment
// or a page saved by the controller; the rest is the address or name. The
// folder holds links that point out of it; whatever the name, the file
// must lie inside the folder.
#include "base/filesafety.h"
#include "base/utils.h"
#include "download.h"
#include "plugins/protocols/nntp/poststore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Folder
{
    QTemporaryDir dir;
    QString root;
    Folder()
    {
        root = dir.path() + QStringLiteral("/save");
        QDir().mkpath(root + QStringLiteral("/example.org/docs"));
        QDir().mkpath(dir.path() + QStringLiteral("/outside"));
        // Links a hostile earlier download or archive could have left.
        QFile::link(dir.path() + QStringLiteral("/outside"), root + QStringLiteral("/out"));
        QFile::link(QStringLiteral("../.."), root + QStringLiteral("/example.org/up"));
        QFile::link(QStringLiteral("/etc/passwd"), root + QStringLiteral("/example.org/docs/passwd"));
        QFile(root + QStringLiteral("/index.htm")).open(QIODevice::WriteOnly);
        root = QFileInfo(root).canonicalFilePath();
    }
};

void checkInside(const QString &path, const QString &folder)
{
    if (path.isEmpty())
        return;
    if (!FileSafety::liesInside(path, folder) || path == folder)
        abort();
    for (const QString &part : path.mid(folder.size() + 1).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folder folder;
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString &root = folder.root;
    switch (data[0] % 4) {
    case 0:
        checkInside(TCurlDownload::localNameIn(root, text, false), root);
        break;
    case 1:
        checkInside(TCurlDownload::localNameIn(root, text, true), root);
        break;
    case 2: {
        const QString name = NntpPostStore::safeFileName(text);
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
            abort();
        checkInside(NntpPostStore::freeFileName(root, name), root);
        break;
    }
    default: {
        const QString name = TSUtils::UrlExtractFileName(text);
        const QString path = TSUtils::FreeChildPath(root, name, 1, [](const QString &candidate) {
            return QFileInfo::exists(candidate);
        });
        checkInside(path, root);
        break;
    }
    }
    return 0;
}
