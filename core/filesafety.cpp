/*
 * Decides whether opening a file could run code. It tries the cheap checks first: the suffix list,
 * then the MIME type guessed from the name. Only for an existing file does it go on to the execute
 * bits and finally the content.
 */
#include "core/filesafety.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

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
        // inherits also accepts subtypes, so a type derived from one listed here counts as
        // runnable.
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
    // The check ignores case: "Setup.EXE" has suffix "exe". Only the part after the last dot
    // counts, so "a.tar.gz" is "gz".
    for (const char *ext : RunnableExtensions) {
        if (suffix == QLatin1String(ext))
            return true;
    }
    const QMimeDatabase mime;
    if (isRunnableType(mime.mimeTypeForFile(info, QMimeDatabase::MatchExtension)))
        return true;
    // A missing file has no permissions or content to read, so its name alone decides.
    if (!info.exists())
        return false;
    if (info.isFile() && (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
        return true;
    return isRunnableType(mime.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

} // namespace FileSafety
