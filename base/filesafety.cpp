#include "base/filesafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <dirent.h>
#include <sys/stat.h>

namespace FileSafety {

namespace {

// Types whose opening starts a program; scripts of every interpreter the
// MIME database knows inherit application/x-executable.
constexpr const char *RunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.appimage",
};

// Names that run code wherever the MIME database is missing or unsure.
constexpr const char *RunnableExtensions[] = {
    "exe", "com", "bat", "cmd", "msi", "scr", "pif", "vbs", "js", "jar", "ps1",
    "sh", "bash", "csh", "zsh", "py", "pl", "rb", "php", "desktop", "appimage", "run", "bin",
};

bool isRunnableType(const QMimeType &type)
{
    for (const char *name : RunnableTypes) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

bool isExecutableOrScript(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().toLower();
    for (const char *ext : RunnableExtensions) {
        if (suffix == QLatin1String(ext))
            return true;
    }
    const QMimeDatabase mime;
    if (isRunnableType(mime.mimeTypeForFile(info, QMimeDatabase::MatchExtension)))
        return true;
    if (!info.exists())
        return false;
    if (info.isFile() && (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
        return true;
    return isRunnableType(mime.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

namespace {

// Links followed below a folder before a path counts as leaving it.
constexpr int MaxFollowedLinks = 40;

// The path with links resolved as far as it exists; the rest is kept as
// written (already cleaned, so it holds no "..").
QString resolved(const QString &path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(QDir(path).absolutePath());
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    QString base = QFileInfo(existing).canonicalFilePath();
    if (rest.isEmpty())
        return base;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + rest;
}

} // namespace

bool liesInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return liesInsideResolved(path, resolved(folder));
}

QString resolvedFolder(const QString &folder)
{
    return folder.isEmpty() ? QString() : resolved(folder);
}

bool liesInsideResolved(const QString &path, const QString &resolvedFolder)
{
    if (path.isEmpty() || resolvedFolder.isEmpty())
        return false;
    const QString outer = resolvedFolder.endsWith(QLatin1Char('/')) ? resolvedFolder : resolvedFolder + QLatin1Char('/');
    QString current = QDir::cleanPath(QDir(path).absolutePath());
    // Named through another way to the folder: resolved as a whole.
    if (!current.startsWith(outer) && current != resolvedFolder)
        current = resolved(path);
    // Written below the folder: only a link among the parts that exist
    // below it can lead elsewhere. Each link is followed; one that leads
    // nowhere is refused, as a write through it would create its target.
    for (int links = 0; links < MaxFollowedLinks; ++links) {
        if (current == resolvedFolder || current + QLatin1Char('/') == outer)
            return true;
        if (!current.startsWith(outer))
            return false;
        qsizetype linkEnd = -1;
        for (qsizetype end = outer.size(); end <= current.size();) {
            qsizetype next = current.indexOf(QLatin1Char('/'), end);
            if (next < 0)
                next = current.size();
            struct stat entry {};
            if (::lstat(QFile::encodeName(current.left(next)).constData(), &entry) != 0)
                return true;
            if (S_ISLNK(entry.st_mode)) {
                linkEnd = next;
                break;
            }
            end = next + 1;
        }
        if (linkEnd < 0)
            return true;
        const QString target = QFileInfo(current.left(linkEnd)).canonicalFilePath();
        if (target.isEmpty())
            return false;
        current = target + current.mid(linkEnd);
    }
    return false;
}

QString cleanAbsolute(const QString &path)
{
    // The names a crawl makes are mostly in that form already.
    const bool clean = path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1String("//"))
                       && !path.contains(QLatin1String("/./")) && !path.contains(QLatin1String("/../"))
                       && !path.endsWith(QLatin1String("/.")) && !path.endsWith(QLatin1String("/.."))
                       && (path.size() == 1 || !path.endsWith(QLatin1Char('/')));
    return clean ? path : QDir::cleanPath(QDir(path).absolutePath());
}

namespace {

// The names of the links in a folder, read in one pass over it; none when
// it does not exist (yet).
QSet<QString> linksIn(const QString &folder)
{
    QSet<QString> links;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return links;
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    while (const dirent *entry = ::readdir(dir)) {
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            link = ::lstat((prefix + entry->d_name).constData(), &info) == 0 && S_ISLNK(info.st_mode);
        }
        if (link)
            links.insert(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return links;
}

} // namespace

bool InsideCheck::liesInside(const QString &path, const QString &resolvedFolder)
{
    if (path.isEmpty() || resolvedFolder.isEmpty())
        return false;
    if (resolvedFolder != m_resolvedFolder || !m_age.isValid() || m_age.hasExpired(1000)) {
        m_folders.clear();
        m_resolvedFolder = resolvedFolder;
        m_age.start();
    }
    const QString clean = cleanAbsolute(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return liesInsideResolved(path, resolvedFolder);
    const QString folder = clean.left(slash);
    auto known = m_folders.constFind(folder);
    if (known == m_folders.constEnd()) {
        if (!liesInsideResolved(folder, resolvedFolder))
            return liesInsideResolved(path, resolvedFolder);
        known = m_folders.insert(folder, linksIn(folder));
    }
    // Below a folder that lies inside, only a link in the last name can
    // still lead elsewhere.
    if (known->isEmpty() || !known->contains(QStringView(clean).mid(slash + 1).toString()))
        return true;
    return liesInsideResolved(path, resolvedFolder);
}

} // namespace FileSafety
