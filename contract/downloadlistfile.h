#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QXmlStreamReader;

// A protocol plug-in's saved list of downloads in the program folder
// ("Downloads_Nntp.xml", root "Downloads", a "Download" element each) and
// its start record beside it ("Downloads_Nntp.starts"): one such element a
// line, appended as a download starts, so that a program killed before its
// next save still knows it. The next whole save holds them all and removes
// the record. Both files hold logins: only their owner may read them.
class TDownloadListFile
{
public:
    explicit TDownloadListFile(const QString &fileName);
    ~TDownloadListFile();

    TDownloadListFile(const TDownloadListFile &) = delete;
    TDownloadListFile &operator=(const TDownloadListFile &) = delete;

    // In the program folder as it is now (tests change it).
    QString listPath() const;
    QString startsPath() const;

    // One element, as a line of the start record; false with the reason
    // when it did not reach the file.
    bool appendStart(const QByteArray &element, QString *error);
    // The whole list, replacing the old one at once; the start record goes.
    // synced: flushed to the disk before it takes the list's name;
    // otherwise renamed into place at once, which a kill cannot undo.
    bool save(const QByteArray &document, QString *error, bool synced = true);

    // The list, then the start record, each "Download" element handed to
    // row with the reader on it (row reads to the element's end, where
    // the next row begins) and
    // whether it came from the start record. What cannot be read is passed
    // over: the rows before it are kept, and the problems are returned, one
    // text each, for the plug-in to report; listDamage, when given, gets
    // the list's own problem (a copy of the list is kept for that one; a
    // start record cut by a kill costs only its last line).
    using Row = std::function<void(QXmlStreamReader &reader, bool fromStarts)>;
    QStringList read(const Row &row, QString *listDamage = nullptr);

    // A list larger than this is not one a plug-in wrote.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    // Rows read from the list and the record together at the most: each
    // becomes a download in memory.
    static constexpr int MaxRows = 100000;

private:
    QString readOne(const QString &path, bool starts, const Row &row, int *rows);
    void closeStarts();

    QString m_fileName;
    int m_startsFd = -1;
    QString m_startsOpened;
    // A start was recorded since the last whole save.
    bool m_startsRecorded = true;
};
