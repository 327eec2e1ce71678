#include "core/engine/pftp.h"

#include "core/engine/hlinks.h"

#include "contract/plugindownload.h"
#include "base/datecodec.h"
#include "core/engine/hfiles.h"
#include "core/engine/projectservices.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace {

// A listing's file date: a plain date, ISO or in the short format of the
// system or the C locale; 0 for anything else, a time part included.
TDateTime listingDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(':')))
        return 0;
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid())
        date = QLocale::system().toDate(trimmed, QLocale::ShortFormat);
    if (!date.isValid())
        date = QLocale::c().toDate(trimmed, QLocale::ShortFormat);
    return date.isValid() ? DateCodec::toDays(QDateTime(date, QTime(0, 0))) : 0;
}

// A listed name names one entry of the folder: "." and "..", empty names and
// names that would step into another folder are passed over.
bool isEntryName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !TSUtils::safePathComponent(name).isEmpty();
}

qint32 integerValue(TPluginDownload *download, const QString &name)
{
    return download->GetValue(name).trimmed().toInt();
}

// A listed name as one segment of an address, encoded once: a blank, "#",
// "?", "%" or ";" in it stays part of the name on its way to the server.
QString encodedName(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name, "!$&'()*+,=:@"));
}

// The address of a listing's folder, with its final "/".
QString folderOf(const QString &listing)
{
    return listing.isEmpty() || listing.endsWith(QLatin1Char('/')) ? listing : listing + QLatin1Char('/');
}

// The server path of an FTP address, decoded: "/a/b" for ftp://host/a/b/.
QString serverPath(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
    QString path = slash < 0 ? QStringLiteral("/") : QUrl::fromPercentEncoding(url.mid(slash).toUtf8());
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// path with "." and ".." resolved; ".." at the top stays at the top.
QString resolvedPath(const QString &path)
{
    QStringList kept;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (segment != QLatin1String(".")) {
            kept.append(segment);
        }
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

// Whether a link at linkPath pointing at target leads to itself or to a
// folder above it: walking it would list the same folders again and again.
bool leadsBackUp(const QString &linkPath, const QString &target)
{
    const QString folder = linkPath.left(linkPath.lastIndexOf(QLatin1Char('/')) + 1);
    QString resolved = resolvedPath(target.startsWith(QLatin1Char('/')) ? target : folder + target);
    if (!resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return (linkPath + QLatin1Char('/')).startsWith(resolved);
}

} // namespace

QString TPFtp::TypeName() const
{
    return QStringLiteral("Ftp");
}

bool TPFtp::LoadKindFromXml(const XmlElement *element)
{
    Proxy = element->childValue(QStringLiteral("Proxy"));
    return true;
}

void TPFtp::SaveToXml(XmlElement *element) const
{
    TSProject::SaveToXml(element);
    element->setAttribute(QStringLiteral("Type"), TypeName());
    if (!Proxy.isEmpty())
        element->setChildValue(QStringLiteral("Proxy"), Proxy);
}

QStringList TPFtp::ExecuteProtocols() const
{
    return {QStringLiteral("ftp")};
}

QStringList TPFtp::ProtocolValues(const QString &protocol) const
{
    if (protocol == QLatin1String("ftp"))
        return {QStringLiteral("proxy=") + Proxy};
    return {};
}

TStartPoint *TPFtp::GetStartPoint()
{
    // Kept while it is still the project's; looked up again otherwise.
    if (FirstStartPoint) {
        bool present = false;
        for (int i = 0; i < StartPoints->Count() && !present; ++i)
            present = StartPoints->GetItem(i) == FirstStartPoint;
        if (!present)
            FirstStartPoint = nullptr;
    }
    if (!FirstStartPoint && StartPoints->Count() > 0)
        FirstStartPoint = StartPoints->GetItem(0);
    return FirstStartPoint;
}

bool TPFtp::addLink(const QString &url)
{
    // Only a project with a links handler queues anything; the handler
    // knows every address once.
    auto *links = dynamic_cast<TSHLinks *>(FindHandler(QStringLiteral("TSHLinks")));
    return links && links->AddLink(url.trimmed());
}

bool TPFtp::AddStartLink(const QString &url)
{
    if (!addLink(url))
        return false;
    noteFolders(url);
    return true;
}

void TPFtp::QueueUrl(const QString &url, qint32 level)
{
    if (!addLink(url))
        return;
    auto item = std::make_unique<TSQueueItem>();
    item->SetUrl(url);
    item->LevelIn = level;
    if (!Queue->Add(std::move(item)))
        return;
    ++TotalFiles;
    if (url.endsWith(QLatin1Char('/')))
        noteFolders(url);
}

bool TPFtp::recordEntry(const QString &url, TDateTime date, qint64 size)
{
    // The cap holds with or without a files handler: it is what ends a
    // listing without end.
    if (m_entryCount >= MaxEntries) {
        if (!m_entriesCapLogged)
            ProjectServices().log(QStringLiteral("Project ") + Name + QStringLiteral(": listing stopped at %1 entries")
                                      .arg(MaxEntries));
        m_entriesCapLogged = true;
        return false;
    }
    ++m_entryCount;
    if (auto *files = dynamic_cast<TSHFiles *>(FindHandler(QStringLiteral("TSHFiles"))))
        files->Add(url, date, size);
    return true;
}

void TPFtp::queueFile(const QString &url, const QString &name, TDateTime date, qint64 size, qint32 level)
{
    TStartPoint *point = GetStartPoint();
    const QString ext = QFileInfo(name).suffix();
    if (point && SaveFiles && point->Accept(url)
        && AcceptExtension(ext.isEmpty() ? QString() : QLatin1Char('.') + ext) && CheckDate(date) && CheckSize(size))
        QueueUrl(url, level);
}

void TPFtp::SetValue(TPluginDownload *download, const QString &name, const QString &value)
{
    TSProject::SetValue(download, name, value);
    if (download && name == QLatin1String("redirect")) {
        fileInsteadOfFolder(download, value);
        return;
    }
    const bool file = name == QLatin1String("ftpfile");
    const bool link = name == QLatin1String("ftplink");
    const bool folder = name == QLatin1String("ftpdirectory") || link;
    if (!download || (!file && !folder) || !isEntryName(value))
        return;
    const QString listing = folderOf(download->Url);
    const qint32 levelIn = integerValue(download, QStringLiteral("levelin"));
    if (file) {
        const QString url = listing + encodedName(value);
        const TDateTime date = listingDate(download->GetValue(QStringLiteral("filedate")));
        const qint64 size = download->GetValue(QStringLiteral("filesize")).trimmed().toLongLong();
        if (recordEntry(url, date, size))
            queueFile(url, value, date, size, levelIn);
        return;
    }
    const QString url = listing + encodedName(value) + QLatin1Char('/');
    if (!recordEntry(url, 0, 0))
        return;
    if (link) {
        const QString target = download->GetValue(QStringLiteral("linktarget")).trimmed();
        if (!target.isEmpty() && leadsBackUp(serverPath(url), target)) {
            ProjectServices().log(QStringLiteral("Project ") + Name + QStringLiteral(": not following ") + value
                                      + QStringLiteral(" -> ") + target + QStringLiteral(", which leads back up"),
                                  true);
            return;
        }
    }
    const qint32 level = levelIn + 1;
    TStartPoint *point = GetStartPoint();
    if (!point || level > MaxFolderDepth)
        return;
    const auto *ftpPoint = dynamic_cast<const TFStartPoint *>(point);
    const qint32 limit = ftpPoint ? ftpPoint->Level : -1;
    if (limit == -1 || level <= limit)
        QueueUrl(url, level);
}

void TPFtp::fileInsteadOfFolder(TPluginDownload *listing, const QString &url)
{
    // The plug-in could not enter a folder and hands over the same address
    // without its final "/": a link to a file, fetched as one.
    if (!listing->Url.endsWith(QLatin1Char('/')) || url != listing->Url.chopped(1))
        return;
    if (auto *files = dynamic_cast<TSHFiles *>(FindHandler(QStringLiteral("TSHFiles")))) {
        for (TFile &entry : files->Files) {
            if (entry.Url == listing->Url)
                entry.Url = url;
        }
    }
    // Its level is that of the files of the listing it was found in.
    queueFile(url, TSUtils::UrlExtractFileName(url), 0, 0, integerValue(listing, QStringLiteral("levelin")) - 1);
}

bool TPFtp::ExportList(const QString &fileName, QString *error) const
{
    const auto *files = dynamic_cast<const TSHFiles *>(FindHandler(QStringLiteral("TSHFiles")));
    if (!files) {
        if (error)
            *error = QStringLiteral("The project keeps no listing");
        return false;
    }
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("CSV"))
        return files->ExportCsv(fileName, error);
    if (ext == QLatin1String("XML"))
        return files->ExportXml(fileName, error);
    if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML"))
        return files->ExportHtml(fileName, error);
    if (error)
        *error = QStringLiteral("Cannot export a listing to %1: use a name ending in .html, .xml or .csv").arg(fileName);
    return false;
}

void TPFtp::noteFolders(const QString &url)
{
    // The folders the FTP downloads lay out below SavePath: the host, then
    // each folder of the address.
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (SavePath.isEmpty() || scheme < 0)
        return;
    QStringList segments = url.mid(scheme + 3).split(QLatin1Char('/'));
    segments.removeLast();  // the file name, or the empty text after a folder's "/"
    QString folder = SavePath;
    for (qsizetype i = 0; i < segments.size() && !folder.isEmpty(); ++i) {
        QString part = segments[i];
        if (i == 0)
            part = part.mid(part.lastIndexOf(QLatin1Char('@')) + 1).toLower();
        else
            part = QUrl::fromPercentEncoding(part.toUtf8());
        if (part.isEmpty())
            continue;
        folder = TSUtils::safeChildPath(folder, part);
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            m_createdFolders.insert(folder);
    }
}

void TPFtp::removeCreatedFolders()
{
    // Deepest first, so a parent left empty by its children goes too; a
    // folder that is not empty or is a link stays.
    QStringList folders(m_createdFolders.cbegin(), m_createdFolders.cend());
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(folder);
    }
    m_createdFolders.clear();
}

bool TPFtp::Completing()
{
    removeCreatedFolders();
    announceCompletion();
    return true;
}
