/*
 * Imports download lists into the program and exports the selected downloads as list files.
 * ImportFromFile picks a reader by extension, reads the file through readCapped under a size cap,
 * and splits text with textLines under a line cap. Plain lists and HTML pages only yield
 * addresses, which go to Sucker->AddUrls. GetRight and XML lists create downloads directly inside
 * a TSucker::Batch, and the downloads are then started. Export takes the shown tree's selected
 * rows through SelectedEntries and EntryOf, Render builds the bytes for the format FormatOf picks,
 * and Export writes them through QSaveFile, owner-only when HoldsPassword.
 */
#include "ui/forms/listexchange.h"

#include "base/reasons.h"

#include "base/commatext.h"
#include "base/htmlparser.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/engine/harvestexport.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/main.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QStackedWidget>
#include <QUrl>

namespace {

bool isAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
}

// The value of a "Key: value" line: trimmed and cut.
QString lineValue(const QString &line, qsizetype keyLength)
{
    // keyLength counts the key with its ": ". For example, "File:   a.zip " with 6 gives "  a.zip
    // ", which is trimmed to "a.zip" and then cut to 255 characters.
    return line.mid(keyLength).trimmed().left(TListExchange::MaxValueLength);
}

// A value on one line of a line-based file: a line break inside it would
// start a key of its own.
QString oneLine(const QString &text)
{
    QString out = text;
    // Each break character becomes one space, so "a\r\nb" turns into "a  b" with two spaces.
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// Text files are UTF-8; a byte-order mark is not part of the first line.
QString decodeText(const QByteArray &data)
{
    // Only a mark at the very start is dropped, by skipping its three bytes; any later mark stays
    // in the text.
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    return QString::fromUtf8(data);
}

// The lines of a text, without their ends, up to the line cap.
QStringList textLines(const QString &text, bool *truncated)
{
    QStringList lines;
    qsizetype start = 0;
    // Lines split on "\n" only, and a trailing "\r" is chopped, so "a\r\nb\n" gives ["a", "b"]
    // with no empty last line. Empty text gives an empty list. The cap is checked before each
    // line, so truncated is set only when text remains after 1,000,000 lines. truncated is only
    // ever set to true, so the caller must start it at false.
    while (start < text.size()) {
        if (lines.size() >= TListExchange::MaxImportLines) {
            if (truncated)
                *truncated = true;
            break;
        }
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QString line = text.mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
        start = end + 1;
    }
    return lines;
}

QString tooLarge(const QString &fileName)
{
    // The cap is shown in MiB: 32 * 1024 * 1024 / (1024 * 1024) gives 32.
    return Strings::formatText(Strings::ImportTooLarge,
                               {fileName, QString::number(TListExchange::MaxImportSize / (1024 * 1024))});
}

// error is written without a null check, so it must be given. The size is checked from the file
// info first, then at most one byte over the cap is read, so a file that grew after the check is
// still refused.
bool readCapped(const QString &fileName, QByteArray *data, QString *error)
{
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        *error = Strings::formatText(Strings::ImportNotFile, {fileName});
        return false;
    }
    if (info.size() > TListExchange::MaxImportSize) {
        *error = tooLarge(fileName);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = Strings::formatText(Strings::ImportFailed, {fileName, Reasons::system(file.errorString())});
        return false;
    }
    *data = file.read(TListExchange::MaxImportSize + 1);
    if (data->size() > TListExchange::MaxImportSize) {
        *error = tooLarge(fileName);
        return false;
    }
    return true;
}

QString downloadFolder()
{
    // Empty when there is no Sucker or no options.
    return Sucker && Sucker->Options ? Sucker->Options->GetStr(optDownloadDir) : QString();
}

// An address shown on the page: a link for the schemes a browser fetches,
// plain text for anything else, so nothing in it can run.
QString htmlAddress(const QString &url)
{
    // The escaped text fills both the href and the shown text; only the schemes isAddress accepts
    // become links.
    const QString text = HarvestExport::htmlEscape(url);
    if (!isAddress(url))
        return text;
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(text);
}

QString htmlFile(const QString &file)
{
    if (file.isEmpty())
        return QString();
    // The local path becomes a fully encoded file URL, escaped for the attribute, while the shown
    // text is the escaped path itself. An empty path leaves the item empty.
    const QString link = HarvestExport::htmlEscape(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(link, HarvestExport::htmlEscape(file));
}

QString htmlRows(const QList<TListEntry> &entries)
{
    QStringList lines;
    for (const TListEntry &entry : entries) {
        // Each entry is its bold base name followed by a list. The Referer item appears only for
        // HTTP downloads, and Login shows the user but never the password.
        lines << QStringLiteral("<b>") + HarvestExport::htmlEscape(QFileInfo(entry.File).fileName())
                     + QStringLiteral("</b>");
        lines << QStringLiteral("<ul>");
        lines << QStringLiteral(" <li>Url: ") + htmlAddress(entry.Url) + QStringLiteral("</li>");
        lines << QStringLiteral(" <li>File: ") + htmlFile(entry.File) + QStringLiteral("</li>");
        if (entry.Http)
            lines << QStringLiteral("<li>Referer: ") + htmlAddress(entry.Referer) + QStringLiteral("</li>");
        if (!entry.User.isEmpty())
            lines << QStringLiteral("<li>Login: ") + HarvestExport::htmlEscape(entry.User) + QStringLiteral("</li>");
        lines << QStringLiteral("</ul>");
    }
    return lines.join(QLatin1String("\r\n"));
}

QByteArray getrightList(const QList<TListEntry> &entries)
{
    QString out;
    for (const TListEntry &entry : entries) {
        // The URL line comes first because ImportGetright starts a new download at each "URL: "
        // line. Empty user and password lines are left out, and the password is written as plain
        // text.
        out += QStringLiteral("URL: ") + oneLine(entry.Url) + QLatin1String("\r\n");
        out += QStringLiteral("File: ") + oneLine(entry.File) + QLatin1String("\r\n");
        if (entry.Http)
            out += QStringLiteral("SourcePageURL: ") + oneLine(entry.Referer) + QLatin1String("\r\n");
        if (!entry.User.isEmpty())
            out += QStringLiteral("User: ") + oneLine(entry.User) + QLatin1String("\r\n");
        if (!entry.Password.isEmpty())
            out += QStringLiteral("PassPlain: ") + oneLine(entry.Password) + QLatin1String("\r\n");
    }
    return out.toUtf8();
}

QByteArray xmlList(const QList<TListEntry> &entries)
{
    // The root and element names are the ones ImportXml reads back; it matches the root without
    // regard to case.
    XmlDocument doc(QStringLiteral("Downloads"));
    for (const TListEntry &entry : entries) {
        XmlElement *download = doc.root()->addChild(QStringLiteral("Download"));
        download->addChild(QStringLiteral("Url"), entry.Url);
        download->addChild(QStringLiteral("File"), entry.File);
        if (entry.Http)
            download->addChild(QStringLiteral("Referer"), entry.Referer);
        if (!entry.User.isEmpty())
            download->addChild(QStringLiteral("User"), entry.User);
        if (!entry.Password.isEmpty())
            download->addChild(QStringLiteral("Pass"), entry.Password);
    }
    return doc.saveToData();
}

// Quoted, with inner quotes doubled, so a quote, ";" or line break in a
// value stays inside its field.
QString csvQuoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QByteArray csvList(const QList<TListEntry> &entries)
{
    QString out;
    for (const TListEntry &entry : entries) {
        // The field order is Url;File;User;Password;Referer, every field quoted. For a non-HTTP
        // download the row ends with the separator after the password, leaving the fifth field
        // empty. An address a"b becomes "a""b".
        out += csvQuoted(entry.Url) + QLatin1Char(';') + csvQuoted(entry.File) + QLatin1Char(';')
               + csvQuoted(entry.User) + QLatin1Char(';') + csvQuoted(entry.Password) + QLatin1Char(';');
        if (entry.Http)
            out += csvQuoted(entry.Referer);
        out += QLatin1String("\r\n");
    }
    return out.toUtf8();
}

QByteArray plainList(const QList<TListEntry> &entries)
{
    QString out;
    // One address per line with CRLF; file names and logins are dropped.
    for (const TListEntry &entry : entries)
        out += oneLine(entry.Url) + QLatin1String("\r\n");
    return out.toUtf8();
}

} // namespace

TListExchange::TListExchange(TfoMain *main) : QObject(main), m_main(main)
{
    // The default handler opens the file through Sucker's window services, and does nothing when
    // there is no Sucker. Callers may replace or clear OpenFile.
    OpenFile = [](const QString &fileName) {
        if (Sucker)
            Sucker->Windows->openDocument(fileName);
    };
}

TListExchange::~TListExchange() = default;

QStringList TListExchange::ImportFilters()
{
    // The order fixes the indices passed as filter, with index 0 being every supported type.
    return {FileRequest::Filter(Strings::TypeSupported, QLatin1StringView("*.grx *.lst *.url *.xml")),
            FileRequest::Filter(Strings::TypeXml, QLatin1StringView("*.xml")),
            FileRequest::Filter(Strings::TypeGetRight, QLatin1StringView("*.grx")),
            FileRequest::Filter(Strings::TypeList, QLatin1StringView("*.lst *.url")),
            FileRequest::Filter(Strings::TypeHtml, QLatin1StringView("*.htm *.html *.shtml"))};
}

QStringList TListExchange::ExportFilters()
{
    return {FileRequest::Filter(Strings::TypeSupported, QLatin1StringView("*.html *.htm *.grx *.lst *.url *.csv *.xml")),
            FileRequest::Filter(Strings::TypeHtml, QLatin1StringView("*.html *.htm")),
            FileRequest::Filter(Strings::TypeGetRight, QLatin1StringView("*.grx")),
            FileRequest::Filter(Strings::TypeList, QLatin1StringView("*.lst *.url")),
            FileRequest::Filter(Strings::TypeCsv, QLatin1StringView("*.csv")),
            FileRequest::Filter(Strings::TypeXml, QLatin1StringView("*.xml"))};
}

// --- Import ---------------------------------------------------------------------

void TListExchange::ImportFile(int filter)
{
    // A cancelled box returns an empty name and nothing happens. After the import, an error wins
    // over a warning: only one of them is logged and shown.
    FileRequest request;
    request.Caption = Strings::BoxImport;
    request.Filters = ImportFilters();
    request.FilterIndex = filter;
    const QString fileName = Chooser::current().openFile(m_main, request);
    if (fileName.isEmpty())
        return;
    const TImportResult result = ImportFromFile(fileName);
    if (!Sucker)
        return;
    if (!result.Error.isEmpty()) {
        Sucker->Log(result.Error);
        Sucker->Windows->showMessage(result.Error);
    } else if (!result.Warning.isEmpty()) {
        Sucker->Log(result.Warning);
        Sucker->Windows->showMessage(result.Warning);
    }
}

TListExchange::TImportResult TListExchange::ImportFromFile(const QString &fileName)
{
    TImportResult result;
    // The extension is upper-cased, so "List.Lst" matches too. An unknown extension returns an
    // empty result with no error, before the file is opened.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    const bool list = ext == QLatin1String("LST") || ext == QLatin1String("URL");
    const bool html = ext == QLatin1String("HTM") || ext == QLatin1String("HTML") || ext == QLatin1String("SHTML");
    const bool grx = ext == QLatin1String("GRX");
    const bool xml = ext == QLatin1String("XML");
    if (!list && !html && !grx && !xml)
        return result;

    QByteArray data;
    // On failure readCapped has already written the reason into result.Error.
    if (!readCapped(fileName, &data, &result.Error))
        return result;
    bool truncated = false;
    // Text formats are decoded from UTF-8 first, while the HTML parser and the XML reader take the
    // raw bytes. Only XML reports a parse failure.
    if (list) {
        result.Urls = ReadAddressList(decodeText(data), &truncated);
    } else if (html) {
        result.Urls = ReadHtmlLinks(data, &truncated);
    } else if (grx) {
        result.Added = ImportGetright(decodeText(data), &truncated);
    } else {
        QString error;
        result.Added = ImportXml(data, &error, &truncated);
        if (!error.isEmpty()) {
            result.Error = Strings::formatText(Strings::ImportFailed, {fileName, error});
            return result;
        }
    }
    // Either cap may have cut the file short, so the warning names both caps.
    if (truncated) {
        result.Warning = Strings::formatText(
            Strings::ImportCut, {QString::number(MaxImportEntries), QString::number(MaxImportLines), fileName});
    }
    // Without Sucker the parsed addresses are returned but never offered.
    if (!Sucker)
        return result;
    // The added downloads are started. The addresses go to AddUrls as one comma text with
    // Strings::SiteUrl first and a leading "$".
    if (result.Added > 0)
        Sucker->StartDownloads();
    if (!result.Urls.isEmpty())
        Sucker->AddUrls(QLatin1Char('$') + CommaText::join(QStringList{QString(Strings::SiteUrl)} + result.Urls));
    return result;
}

QStringList TListExchange::ReadAddressList(const QString &text, bool *truncated)
{
    QStringList urls;
    for (const QString &line : textLines(text, truncated)) {
        if (!isAddress(line))
            continue;
        if (urls.size() >= MaxImportEntries) {
            if (truncated)
                *truncated = true;
            break;
        }
        urls << line;
    }
    return urls;
}

QStringList TListExchange::ReadHtmlLinks(const QByteArray &data, bool *truncated)
{
    THtmlParser parser;
    // The size cap is applied again because this public method can be called without readCapped.
    parser.LoadFromData(data.left(MaxImportSize));
    QStringList links;
    parser.GetLinks(links, false);
    QStringList urls;
    for (const QString &link : std::as_const(links)) {
        if (!isAddress(link))
            continue;
        if (urls.size() >= MaxImportEntries) {
            if (truncated)
                *truncated = true;
            break;
        }
        urls << link;
    }
    return urls;
}

QString TListExchange::ConfinedFileName(const QString &value, const QString &folder)
{
    // Only the name is taken: whatever folders the file names, absolute or
    // with "..", the download stays in the download folder.
    const qsizetype cut = std::max(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
    // lastIndexOf gives -1 when neither separator occurs, so the whole value is kept. For example,
    // "C:\dl\..\x.zip" gives "x.zip", and "dir/" gives an empty name and so an empty result.
    const QString name = value.mid(cut + 1).trimmed();
    if (name.isEmpty())
        return QString();
    return TSUtils::safeChildPath(folder, name);
}

int TListExchange::ImportGetright(const QString &text, bool *truncated)
{
    // Without Sucker nothing is added and the text is not even split.
    if (!Sucker)
        return 0;
    const QString folder = downloadFolder();
    int added = 0;
    int entries = 0;
    TPluginDownload *current = nullptr;
    // The batch lives until the function returns, so every download of the file is added within
    // it.
    TSucker::Batch batch(Sucker);
    for (const QString &line : textLines(text, truncated)) {
        // Keys are matched with their case and a single space. A failed AddDownload leaves current
        // null, so that entry's File, User and password lines are skipped rather than applied to
        // the previous download. Failed entries still count toward the cap.
        if (line.startsWith(QLatin1String("URL: "))) {
            if (entries >= MaxImportEntries) {
                if (truncated)
                    *truncated = true;
                break;
            }
            ++entries;
            current = Sucker->AddDownload(lineValue(line, 5), QString(), nullptr, QStringList(), nullptr);
            if (current)
                ++added;
        } else if (!current) {
            continue;
        } else if (line.startsWith(QLatin1String("File: "))) {
            const QString file = ConfinedFileName(lineValue(line, 6), folder);
            if (!file.isEmpty())
                current->SetFileName(file);
        } else if (line.startsWith(QLatin1String("SourcePageURL: "))) {
            // Kind is fixed by AddDownload, so a referer line is ignored for FTP downloads.
            if (current->Kind == dkHttp)
                current->SetValue(QStringLiteral("referer"), lineValue(line, 15));
        } else if (line.startsWith(QLatin1String("User: "))) {
            current->SetUser(lineValue(line, 6));
        } else if (line.startsWith(QLatin1String("PassPlain: "))) {
            current->SetPassword(lineValue(line, 11));
        }
    }
    return added;
}

int TListExchange::ImportXml(const QByteArray &data, QString *error, bool *truncated)
{
    XmlDocument doc;
    // Only a parse failure fills error. A root other than Downloads, or no Sucker, returns 0 with
    // no error, and ImportFromFile then reports nothing.
    if (!doc.loadFromData(data)) {
        if (error)
            *error = doc.errorString();
        return 0;
    }
    if (!Sucker || doc.root()->name().compare(QLatin1String("Downloads"), Qt::CaseInsensitive) != 0)
        return 0;
    const QString folder = downloadFolder();
    int added = 0;
    int entries = 0;
    TSucker::Batch batch(Sucker);
    for (const XmlElement *element : doc.root()->children(QStringLiteral("Download"))) {
        if (entries >= MaxImportEntries) {
            if (truncated)
                *truncated = true;
            break;
        }
        ++entries;
        // Child values are trimmed and cut to 255 characters; the address itself, read separately
        // below, is only trimmed.
        const auto value = [element](const char *name) {
            return element->childValue(QLatin1String(name)).trimmed().left(MaxValueLength);
        };
        TPluginDownload *download = Sucker->AddDownload(element->childValue(QStringLiteral("Url")).trimmed(), QString(),
                                                        nullptr, QStringList(), nullptr);
        if (!download)
            continue;
        ++added;
        const QString file = ConfinedFileName(value("File"), folder);
        if (!file.isEmpty())
            download->SetFileName(file);
        // User and password are set even when empty. The referer is set only when it is present
        // and the download is HTTP.
        download->SetUser(value("User"));
        download->SetPassword(value("Pass"));
        const QString referer = value("Referer");
        if (download->Kind == dkHttp && !referer.isEmpty())
            download->SetValue(QStringLiteral("referer"), referer);
    }
    return added;
}

// --- Export ---------------------------------------------------------------------

TDownloadTree *TListExchange::CurrentTree() const
{
    // Only the HTTP and FTP pages have a list, so on any other page the export does nothing.
    if (!m_main || !m_main->DownloadViews())
        return nullptr;
    switch (m_main->Pages()->currentIndex()) {
    case TfoMain::HttpSheet: return m_main->DownloadViews()->HttpTree();
    case TfoMain::FtpSheet: return m_main->DownloadViews()->FtpTree();
    default: return nullptr;
    }
}

void TListExchange::ExportSelection(int filter)
{
    // Without a list the export returns before any box opens.
    TDownloadTree *tree = CurrentTree();
    if (!tree)
        return;
    FileRequest request;
    request.Caption = Strings::BoxExport;
    request.Filters = ExportFilters();
    request.FilterIndex = filter;
    request.DefaultSuffix = QStringLiteral("lst");
    const QString fileName = Chooser::current().saveFile(m_main, request);
    if (fileName.isEmpty())
        return;
    QString error;
    // A failure is logged and shown only when Sucker exists; otherwise it is silent, and the open
    // question is never asked.
    if (!Export(fileName, SelectedEntries(tree), &error)) {
        if (Sucker) {
            Sucker->Log(error);
            Sucker->Windows->showMessage(error);
        }
        return;
    }
    // Owned by the application, as a question about a file rather than
    // about the window.
    QMessageBox box(QMessageBox::Question, Strings::SaveOpenTitle, Strings::SaveOpenResult,
                    QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(QStringLiteral("SaveOpenBox"));
    // A cleared OpenFile skips the opening even after Yes.
    if (box.exec() == QMessageBox::Yes && OpenFile)
        OpenFile(fileName);
}

TListExchange::TFormat TListExchange::FormatOf(const QString &fileName)
{
    // Every other extension, including "lst", "url", "txt" or none, gives a plain list of
    // addresses.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("HTML") || ext == QLatin1String("HTM"))
        return fmtHtml;
    if (ext == QLatin1String("GRX"))
        return fmtGetright;
    if (ext == QLatin1String("XML"))
        return fmtXml;
    if (ext == QLatin1String("CSV"))
        return fmtCsv;
    return fmtList;
}

TListEntry TListExchange::EntryOf(TPluginDownload *download)
{
    TListEntry entry;
    // A null download gives an empty entry with Http false.
    if (!download)
        return entry;
    // Addresses are written without their password, even where the file
    // holds the password in a field of its own.
    entry.Url = TSUtils::urlWithoutPassword(download->Url);
    // The file is the full local path, and user and password are taken as they are.
    entry.File = download->FileName.toString();
    entry.Http = download->Kind == dkHttp;
    if (entry.Http)
        entry.Referer = TSUtils::urlWithoutPassword(download->GetValue(QStringLiteral("referer")));
    entry.User = download->User.toString();
    entry.Password = download->Password.toString();
    return entry;
}

QList<TListEntry> TListExchange::SelectedEntries(const TDownloadTree *tree)
{
    QList<TListEntry> entries;
    // Rows come in the list's order from SelectedRows. Rows that are not download rows, and
    // downloads no longer found in the list, are skipped.
    if (!tree || !Sucker || !Sucker->Downloads)
        return entries;
    for (const QModelIndex &index : tree->SelectedRows()) {
        const TDownloadNode *node = tree->NodeAt(index);
        if (!node || node->Kind != TDownloadNode::DownloadRow)
            continue;
        if (TPluginDownload *download = Sucker->Downloads->find(node->Download))
            entries << EntryOf(download);
    }
    return entries;
}

bool TListExchange::HoldsPassword(TFormat format, const QList<TListEntry> &entries)
{
    // HTML and plain lists never write the password, so they never need owner-only permissions.
    if (format != fmtGetright && format != fmtXml && format != fmtCsv)
        return false;
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const TListEntry &entry) { return !entry.Password.isEmpty(); });
}

bool TListExchange::Render(TFormat format, const QList<TListEntry> &entries, QByteArray *data, QString *error)
{
    switch (format) {
    case fmtHtml: {
        // The HTML export needs the page template; an empty or missing one fails with
        // ExportNoPage. The title is escaped here, while htmlRows escapes the rows itself.
        const QString page = HarvestExport::pageTemplate(QStringLiteral("downloads.html"));
        if (page.isEmpty()) {
            if (error)
                *error = Strings::ExportNoPage;
            return false;
        }
        *data = HarvestExport::fillPage(page, HarvestExport::htmlEscape(Strings::HtmlDowns), htmlRows(entries)).toUtf8();
        return true;
    }
    case fmtGetright: *data = getrightList(entries); return true;
    case fmtXml: *data = xmlList(entries); return true;
    case fmtCsv: *data = csvList(entries); return true;
    case fmtList: *data = plainList(entries); return true;
    }
    // Reached only for a value outside the enum; error is then left unset, and Export reports an
    // empty reason.
    return false;
}

bool TListExchange::Export(const QString &fileName, const QList<TListEntry> &entries, QString *error)
{
    const TFormat format = FormatOf(fileName);
    QByteArray data;
    QString reason;
    if (!Render(format, entries, &data, &reason)) {
        if (error)
            *error = Strings::formatText(Strings::ExportFailed, {fileName, reason});
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // leaves an existing file as it was.
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly);
    // Set before anything is written, so the password is never readable by
    // others, not even for a moment.
    if (written && HoldsPassword(format, entries))
        written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Evaluation stops at the first false, so nothing is written or committed after a failed open
    // or permission change. A short write also counts as a failure.
    written = written && file.write(data) == data.size() && file.commit();
    // Every failing step, including open, permissions, write and commit, gets the same message
    // with the save file's own error text.
    if (!written && error)
        *error = Strings::formatText(Strings::ExportFailed, {fileName, Reasons::system(file.errorString())});
    return written;
}
