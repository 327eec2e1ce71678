#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class TDownloadTree;
class TPluginDownload;
class TfoMain;

// One download as the list files carry it.
struct TListEntry
{
    QString Url;
    QString File;      // the full local path
    QString Referer;   // HTTP downloads only
    QString User;
    QString Password;
    bool Http = false;
};

// The import and export of download lists from the main window's File
// menu. Plain lists and HTML pages go through the Add URLs dialog; GetRight
// and XML lists become downloads at once with their file names and logins.
// The selected downloads of the HTTP or FTP list are written as an HTML
// page, a GetRight list, an XML list, a CSV file or a plain list.
//
// Every imported file comes from outside: it is read up to fixed caps, a
// file name it names always lands in the download folder, and a file that
// cannot be read is reported. Addresses never carry their password into a
// file; the formats that hold a password field (GetRight, XML, CSV) are
// written readable by the user alone.
class TListExchange : public QObject
{
    Q_OBJECT

public:
    enum TFormat { fmtList, fmtHtml, fmtGetright, fmtXml, fmtCsv };

    // The window's Import and Export actions run ImportFile and
    // ExportSelection.
    explicit TListExchange(TfoMain *main);
    ~TListExchange() override;

    // The file boxes' filters, "All Supported Types" first.
    static QStringList ImportFilters();
    static QStringList ExportFilters();

    // The import: the open box with filter (an index into ImportFilters)
    // selected, then the chosen file.
    void ImportFile(int filter);
    // The export of the shown list's selected downloads: the save box with
    // filter (an index into ExportFilters) selected, the file, then the
    // question whether to open it.
    void ExportSelection(int filter);

    // Imports a file by its extension. False, with error set, when it could
    // not be read; a warning tells when the caps cut it short.
    struct TImportResult
    {
        int Added = 0;        // downloads added at once (GetRight, XML)
        QStringList Urls;     // addresses offered in the Add URLs dialog
        QString Error;
        QString Warning;
    };
    static TImportResult ImportFromFile(const QString &fileName);

    // The addresses of a plain list ("http://", "https://" and "ftp://"
    // lines, unchanged).
    static QStringList ReadAddressList(const QString &text, bool *truncated = nullptr);
    // The addresses an HTML page links to.
    static QStringList ReadHtmlLinks(const QByteArray &data, bool *truncated = nullptr);
    // Adds the downloads of a GetRight list or an XML list; the count added.
    static int ImportGetright(const QString &text, bool *truncated = nullptr);
    static int ImportXml(const QByteArray &data, QString *error, bool *truncated = nullptr);
    // Where an imported "File" value puts a download: its base name in
    // folder; empty when it names nothing that may be written there.
    static QString ConfinedFileName(const QString &value, const QString &folder);

    static TFormat FormatOf(const QString &fileName);
    static TListEntry EntryOf(TPluginDownload *download);
    // The downloads of the tree's selected rows, in the list's order.
    static QList<TListEntry> SelectedEntries(const TDownloadTree *tree);
    // The file's bytes; false with error set when the HTML template is
    // missing.
    static bool Render(TFormat format, const QList<TListEntry> &entries, QByteArray *data, QString *error);
    // Writes the entries in the form the name's extension asks for; false
    // with error set when it could not.
    static bool Export(const QString &fileName, const QList<TListEntry> &entries, QString *error);
    // Whether the file holds a password, so that only the user may read it.
    static bool HoldsPassword(TFormat format, const QList<TListEntry> &entries);

    // Caps of one import.
    static constexpr qint64 MaxImportSize = qint64(32) * 1024 * 1024;
    static constexpr int MaxImportLines = 1000000;
    static constexpr int MaxImportEntries = 50000;
    // Imported values are cut to this many characters.
    static constexpr int MaxValueLength = 255;

    // The list export acts on; null when the shown page has none.
    TDownloadTree *CurrentTree() const;
    // Opens an exported file when the user asks to; the desktop's handler
    // unless set.
    std::function<void(const QString &fileName)> OpenFile;

private:
    QPointer<TfoMain> m_main;
};
