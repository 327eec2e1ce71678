#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace NewsRover {

// One header of a group as received, in the form the spool file keeps it.
struct TSpoolData
{
    QString Subject;
    QString Author;
    QDateTime Date;  // invalid when unknown
    qint64 Size = 0;
    qint32 Lines = 0;
    QString Reference;
    QString Id;
    QString Url;
    qint32 Index = 0;
};

// The spool file of a group: one line per header in arrival order, ended by
// a line feed, of nine tab-separated fields (subject, author, date, size,
// lines, reference, id, url, index). Dates are ISO 8601 text.
namespace SpoolFile {

// Bytes read at a time.
constexpr qint64 BlockSize = 1025;
// A line longer than this is not a header of ours: it is skipped, so a
// broken file cannot fill the memory.
constexpr qsizetype MaxLineLength = 64 * 1024;

// The short name of a group address, as the news programs of old named
// their spool files: for "news://a.b.c/d.e/" it is "abcc-de".
QString ShortName(const QString &url);
// The spool file name of a group address inside folder: short name, "-",
// the first eight hexadecimal digits of the SHA-1 of the lower-cased
// address, ".hsp". Only [a-z0-9._-] is kept of the short name. Empty when
// the result would not lie inside folder.
QString FileName(const QString &folder, const QString &url);

// position, size: called after every block read or every line written.
using TProgress = std::function<void(qint64 position, qint64 size)>;

// Reads a spool file into spool (appended). A missing file reads as empty;
// a final line without its line feed is ignored; fields a line lacks are
// empty or 0, and the text after the last tab is the index. highest takes
// the largest index read. False, with error set, when the file exists but
// cannot be read.
bool Read(const QString &fileName, QList<TSpoolData> &spool, qint32 &highest, const TProgress &progress = {},
          QString *error = nullptr);
// Writes spool anew through a temporary file: a failure leaves the old
// file and gives false with error set. Tabs and line feeds inside fields
// are written as spaces.
bool Write(const QString &fileName, const QList<TSpoolData> &spool, const TProgress &progress = {},
           QString *error = nullptr);

// One header as a line, without its line feed, and back.
QByteArray LineOf(const TSpoolData &header);
TSpoolData FromLine(const QByteArray &line);

} // namespace SpoolFile

} // namespace NewsRover
