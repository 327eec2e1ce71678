// The web project's exports: the MHTML archive and the help project.
#include "core/engine/history.h"
#include "core/engine/projectservices.h"
#include "core/engine/pweb.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "core/windowservices.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTime>

#include <functional>
#include <utility>

namespace {

constexpr QLatin1StringView Boundary("sivano-mhtml");
constexpr int Base64LineLength = 60;

// A value for one header line: line breaks would start a header of their own.
QString headerValue(const QString &text)
{
    QString value = text;
    for (QChar &c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return value;
}

QString nameExtension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot) : QString();
}

bool isTextFile(const QString &fileName)
{
    const QString ext = nameExtension(fileName);
    return !ext.isEmpty()
           && (TSucker::ExtensionInList(ext, Strings::PageExtensions)
               || TSucker::ExtensionInList(ext, Strings::StyleExtensions)
               || TSucker::ExtensionInList(ext, Strings::ScriptExtensions));
}

// Files go into the archive a chunk at a time, so no file is held whole.
// The size is a whole number of Base64 lines.
constexpr qint64 ChunkSize = qint64(Base64LineLength) / 4 * 3 * 4096;

// Whether the file holds needle; false when it cannot be read.
bool fileContains(QFile &file, const QByteArray &needle)
{
    if (!file.seek(0))
        return false;
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty())
            return false;
        // The end of the last chunk, in case the needle straddles the two.
        if ((tail + chunk).contains(needle))
            return true;
        tail = chunk.right(needle.size() - 1);
    }
    return false;
}

// Copies the file into the archive a chunk at a time, each chunk as convert
// makes it; false when the file cannot be read whole or the archive written.
bool copyChunks(QFile &file, QIODevice &out, const std::function<QByteArray(const QByteArray &)> &convert)
{
    if (!file.seek(0))
        return false;
    qint64 read = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty())
            return false;
        read += chunk.size();
        const QByteArray converted = convert(chunk);
        if (out.write(converted) != converted.size())
            return false;
    }
    return file.error() == QFileDevice::NoError && read == file.size();
}

// Every line break of the file becomes CR LF, and a final one is added.
bool writeCrlfLines(QFile &file, QIODevice &out)
{
    // A CR that ends one chunk may pair with an LF that starts the next.
    bool pendingCr = false;
    const bool copied = copyChunks(file, out, [&pendingCr](const QByteArray &chunk) {
        QByteArray lines;
        lines.reserve(chunk.size() + chunk.size() / 16 + 2);
        for (const char c : chunk) {
            const bool afterCr = std::exchange(pendingCr, false);
            if (c == '\n' && afterCr)
                continue;
            if (c == '\r' || c == '\n') {
                lines += "\r\n";
                pendingCr = c == '\r';
            } else {
                lines += c;
            }
        }
        return lines;
    });
    return copied && out.write("\r\n") == 2;
}

// The file as Base64 lines; every chunk is a whole number of lines.
bool writeBase64Lines(QFile &file, QIODevice &out)
{
    return copyChunks(file, out, [](const QByteArray &chunk) {
        const QByteArray encoded = chunk.toBase64();
        QByteArray lines;
        lines.reserve(encoded.size() + encoded.size() / Base64LineLength * 2 + 2);
        for (qsizetype i = 0; i < encoded.size(); i += Base64LineLength) {
            lines.append(encoded.constData() + i, qMin<qsizetype>(Base64LineLength, encoded.size() - i));
            lines += "\r\n";
        }
        return lines;
    });
}

// Text for the help project file, one line per value.
QString iniValue(const QString &text)
{
    return headerValue(text);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text.toHtmlEscaped() + QLatin1Char('"');
}

QString paramLine(const QString &name, const QString &value)
{
    return QStringLiteral("\t\t<param name=") + quoted(name) + QStringLiteral(" value=") + quoted(value)
           + QStringLiteral(">\r\n");
}

void contentsEntries(const QString &folder, int depth, QString &out)
{
    const QString objectLine = QStringLiteral("  \t<LI> <OBJECT type=\"text/sitemap\">\r\n");
    const QString objectEnd = QStringLiteral("\t\t</OBJECT>\r\n");
    if (depth > 0)
        out += QStringLiteral("         <UL>\r\n");
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // A linked folder is not walked: it could lead outside or round in a loop.
        if (entry.isDir() && !entry.isSymLink()) {
            out += objectLine + paramLine(QStringLiteral("Name"), entry.fileName()) + objectEnd;
            contentsEntries(entry.filePath(), depth + 1, out);
        } else if (entry.suffix().compare(QLatin1String("hhp"), Qt::CaseInsensitive) != 0) {
            out += objectLine + paramLine(QStringLiteral("Name"), entry.fileName())
                   + paramLine(QStringLiteral("Local"), entry.filePath()) + objectEnd;
        }
    }
    if (depth > 0)
        out += QStringLiteral("         </UL>\r\n");
}

bool writeText(const QString &fileName, const QString &text, QString *error)
{
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    if (error)
        *error = fileName + QStringLiteral(": ") + file.errorString();
    return false;
}

} // namespace

bool TPWeb::ExportMhtml(const QString &fileName, bool deleteFiles, QString *error)
{
    // Written aside and put in place at the end: a failed export leaves an
    // earlier archive as it was.
    QSaveFile archive(fileName);
    const auto progress = ProjectServices().SaveProgress;
    const int total = History->Count();
    const auto fail = [&](const QString &why) {
        archive.cancelWriting();
        // The progress window goes with the export, finished or not.
        if (progress)
            progress(Strings::ProgressMHTML, total, total);
        if (error)
            *error = why;
        return false;
    };
    if (!archive.open(QIODevice::WriteOnly))
        return fail(fileName + QStringLiteral(": ") + archive.errorString());

    // Addresses keep their user name, never a password.
    const QLocale locale = QLocale::system();
    const QString start = History->Count() > 0 ? TSUtils::urlWithoutPassword(History->GetItem(0)->Url) : QString();
    QString header;
    header += QStringLiteral("From: <Saved with Sivano>\r\n");
    header += QStringLiteral("Subject: ") + headerValue(Name) + QStringLiteral("\r\n");
    header += QStringLiteral("MIME-Version: 1.0\r\n");
    header += QStringLiteral("Date: ") + locale.toString(QDate::currentDate(), QLocale::ShortFormat)
              + QLatin1Char(' ') + locale.toString(QTime::currentTime(), QLocale::LongFormat) + QStringLiteral("\r\n");
    header += QStringLiteral("Content-Type: multipart/related; boundary=\"") + Boundary + QStringLiteral("\";\r\n");
    header += QStringLiteral("              type=Text/HTML; start=") + headerValue(start) + QStringLiteral("\r\n");
    if (archive.write(header.toUtf8()) < 0)
        return fail(archive.errorString());

    const QByteArray boundaryLine = "--" + QByteArray(Boundary.data(), Boundary.size());
    QStringList archived;  // deleted once the archive is in place
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress(Strings::ProgressMHTML, i, total);
        const TSHistoryItem *item = History->GetItem(i);
        const QString local = item->Filename;
        QByteArray part = "\r\n" + boundaryLine + "\r\n";
        part += "Content-Location: " + headerValue(TSUtils::urlWithoutPassword(item->Url)).toUtf8() + "\r\n";
        QFile file(local);
        const bool opened = file.open(QIODevice::ReadOnly);
        bool whole = true;
        if (isTextFile(local)) {
            if (!opened)
                return fail(local + QStringLiteral(": the file cannot be read"));
            part += "Content-Type: Text/HTML\r\n";
            // A line like the boundary would end the part early.
            const bool encode = fileContains(file, boundaryLine);
            part += encode ? "Content-Transfer-Encoding: base64\r\n\r\n" : "\r\n";
            if (archive.write(part) != part.size())
                return fail(archive.errorString());
            whole = encode ? writeBase64Lines(file, archive) : writeCrlfLines(file, archive);
        } else {
            part += "Content-Transfer-Encoding: base64\r\n\r\n";
            if (archive.write(part) != part.size())
                return fail(archive.errorString());
            // A picture that is gone leaves an empty part.
            if (opened)
                whole = writeBase64Lines(file, archive);
        }
        if (!whole) {
            const QString why = archive.error() != QFileDevice::NoError ? archive.errorString() : file.errorString();
            return fail(local + QStringLiteral(": the file cannot be archived: ") + why);
        }
        // Only a file archived whole, and only inside the project's folder.
        if (deleteFiles && opened && InsideSavePath(local))
            archived.append(local);
    }
    if (progress)
        progress(Strings::ProgressMHTML, total, total);
    if (archive.write("--" + QByteArray(Boundary.data(), Boundary.size()) + "--\r\n") < 0 || !archive.commit())
        return fail(fileName + QStringLiteral(": ") + archive.errorString());
    for (const QString &local : std::as_const(archived))
        QFile::remove(local);
    return true;
}

bool TPWeb::ExportHtmlHelp(const QString &fileName, QString *error)
{
    const QFileInfo info(fileName);
    const QString base = QDir(info.path()).filePath(info.completeBaseName());
    QString project;
    project += QStringLiteral("[OPTIONS]\r\n");
    project += QStringLiteral("Auto Index=Yes\r\n");
    project += QStringLiteral("Compatibility=1.1 or later\r\n");
    project += QStringLiteral("Compiled file=") + iniValue(base + QStringLiteral(".chm")) + QStringLiteral("\r\n");
    project += QStringLiteral("Contents file=") + iniValue(base + QStringLiteral(".hhc")) + QStringLiteral("\r\n");
    project += QStringLiteral("Display compile notes=No\r\n");
    project += QStringLiteral("Display compile progress=No\r\n");
    project += QStringLiteral("Error log file=") + iniValue(base + QStringLiteral(".log")) + QStringLiteral("\r\n");
    project += QStringLiteral("Language=0x409 English (United States)\r\n");
    project += QStringLiteral("Title=") + iniValue(Name) + QStringLiteral("\r\n");
    project += QStringLiteral("\r\n[FILES]\r\n");
    for (int i = 0; i < History->Count(); ++i)
        project += iniValue(History->GetItem(i)->Filename) + QStringLiteral("\r\n");
    if (!writeText(fileName, project, error))
        return false;

    QString contents;
    contents += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n");
    contents += QStringLiteral("<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n");
    contents += QStringLiteral("<!-- Sitemap 1.0 -->\r\n</HEAD><BODY>\r\n");
    contents += QStringLiteral("<OBJECT type=\"text/site properties\">\r\n");
    contents += QStringLiteral("\t<param name=\"ImageType\" value=\"Folder\">\r\n</OBJECT>\r\n<UL>\r\n");
    if (!SavePath.isEmpty() && QFileInfo(SavePath).isDir())
        contentsEntries(QDir(SavePath).absolutePath() + QLatin1Char('/'), 0, contents);
    contents += QStringLiteral("</UL>\r\n</BODY></HTML>\r\n");
    if (!writeText(base + QStringLiteral(".hhc"), contents, error))
        return false;

    // Nothing compiles the project here; opening it is only an offer.
    if (Sucker && Sucker->Windows)
        Sucker->Windows->openDocument(fileName);
    return true;
}
