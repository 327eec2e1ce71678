/*
 * Converts group headers to and from spool-file lines, reads and writes whole spool files, and
 * derives a spool file name from a group address. Write turns each header into a line with LineOf,
 * and Read splits the file into lines that FromLine parses, so those two must keep the same field
 * order. Read streams fixed blocks and caps line length; Write buffers its output and commits it
 * through QSaveFile.
 */
#include "spoolfile.h"

#include "base/datecodec.h"
#include "base/filesafety.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace NewsRover::SpoolFile {

namespace {

// Nine fields make eight before the index, which is why FromLine resizes to FieldCount - 1.
constexpr int FieldCount = 9;

QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // A tab or line feed inside a field would split it or end the line early.
    bytes.replace('\t', ' ');
    bytes.replace('\n', ' ');
    return bytes;
}

template<typename T>
T number(const QByteArray &bytes)
{
    bool ok = false;
    const qint64 value = bytes.trimmed().toLongLong(&ok);
    // Text that is not a number, or that falls outside T, becomes 0; "3000000000" read as qint32
    // gives 0.
    if (!ok || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return 0;
    return T(value);
}

} // namespace

QString ShortName(const QString &url)
{
    QString text = url;
    const qsizetype scheme = text.indexOf(QLatin1String("news://"), 0, Qt::CaseInsensitive);
    if (scheme >= 0)
        text.remove(scheme, 7);
    QString name;
    while (!text.isEmpty()) {
        name += text.at(0);
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        // Only a slash before the next dot closes a part: "host/g" has no dot and yields only "h".
        if (slash >= 0 && dot >= 0 && slash < dot) {
            if (slash > 0)
                name += text.at(slash - 1);
            name += QLatin1Char('-');
            text = text.mid(slash + 1);
        } else if (dot >= 0) {
            text = text.mid(dot + 1);
        } else {
            break;
        }
    }
    return name;
}

QString FileName(const QString &folder, const QString &url)
{
    QString name;
    for (const QChar c : ShortName(url).toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
            name += c;
    }
    const QByteArray hash = QCryptographicHash::hash(url.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    name += QLatin1Char('-') + QString::fromLatin1(hash.left(8)) + QLatin1String(".hsp");
    const QString path = QDir(folder).filePath(name);
    // A path that FileSafety::liesInside rejects gives an empty name, so callers must check for
    // it.
    return FileSafety::liesInside(path, folder) ? path : QString();
}

QByteArray LineOf(const TSpoolData &header)
{
    QByteArray line;
    line += field(header.Subject) + '\t';
    line += field(header.Author) + '\t';
    line += field(DateCodec::toText(header.Date)) + '\t';
    line += QByteArray::number(header.Size) + '\t';
    line += QByteArray::number(header.Lines) + '\t';
    line += field(header.Reference) + '\t';
    line += field(header.Id) + '\t';
    line += field(header.Url) + '\t';
    line += QByteArray::number(header.Index);
    return line;
}

TSpoolData FromLine(const QByteArray &line)
{
    QList<QByteArray> fields = line.split('\t');
    TSpoolData header;
    // The text after the last tab is the index, however many fields came
    // before it.
    header.Index = number<qint32>(fields.takeLast());
    // Missing fields are padded with empty entries, and any extra ones are dropped, so "a\tb\t7"
    // gives subject "a", author "b", index 7 and all other fields empty or 0.
    fields.resize(FieldCount - 1);
    header.Subject = QString::fromUtf8(fields.at(0));
    header.Author = QString::fromUtf8(fields.at(1));
    const QString date = QString::fromUtf8(fields.at(2)).trimmed();
    if (!date.isEmpty())
        header.Date = DateCodec::fromText(date);
    // A negative size is stored as 0.
    header.Size = qMax<qint64>(0, number<qint64>(fields.at(3)));
    header.Lines = number<qint32>(fields.at(4));
    header.Reference = QString::fromUtf8(fields.at(5));
    header.Id = QString::fromUtf8(fields.at(6));
    header.Url = QString::fromUtf8(fields.at(7));
    return header;
}

bool Read(const QString &fileName, QList<TSpoolData> &spool, qint32 &highest, const TProgress &progress,
          QString *error)
{
    QFile file(fileName);
    // A missing file leaves spool and highest untouched and counts as success.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    QByteArray line;
    bool overlong = false;
    // A partial line at the end of a block is carried over in line until the next line feed
    // arrives.
    char block[BlockSize];
    qint64 position = 0;
    for (;;) {
        const qint64 count = file.read(block, BlockSize);
        if (count < 0) {
            if (error)
                *error = file.errorString();
            return false;
        }
        if (count == 0)
            break;
        position += count;
        qint64 start = 0;
        for (qint64 i = 0; i < count; ++i) {
            if (block[i] != '\n')
                continue;
            if (!overlong) {
                line.append(block + start, i - start);
                // A line over the limit is dropped here, but highest never grows from a skipped
                // line.
                if (line.size() <= MaxLineLength) {
                    spool.append(FromLine(line));
                    highest = qMax(highest, spool.last().Index);
                }
            }
            line.clear();
            overlong = false;
            start = i + 1;
        }
        // Once a partial line passes the limit it is discarded, and the rest of it up to the next
        // line feed is ignored.
        if (!overlong) {
            line.append(block + start, count - start);
            if (line.size() > MaxLineLength) {
                line.clear();
                overlong = true;
            }
        }
        if (progress)
            progress(position, size);
    }
    // Any bytes left in line after the last line feed are discarded.
    return true;
}

bool Write(const QString &fileName, const QList<TSpoolData> &spool, const TProgress &progress, QString *error)
{
    // QSaveFile writes to a temporary file and replaces fileName only on commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray buffer;
    qint64 written = 0;
    for (const TSpoolData &header : spool) {
        buffer += LineOf(header);
        buffer += '\n';
        ++written;
        // Output is written in chunks of at least 64 KiB.
        if (buffer.size() >= 64 * 1024) {
            file.write(buffer);
            buffer.clear();
        }
        if (progress)
            progress(written, spool.size());
    }
    file.write(buffer);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace NewsRover::SpoolFile
