// What the news explorer reads from outside: the spool file of a group's
// headers, and a message body it splits into text and carried files. The
// input is both. A spool that reads must write to a file that reads into the
// same headers, written the same; the highest index is the largest read. A
// body's files have base names only and never hold more than the input.
#include "fuzztree.h"

#include "plugins/news/messagebody.h"
#include "plugins/news/spoolfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace NewsRover;

namespace {

void checkSpool(const QString &file, const QByteArray &input)
{
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            fuzzFail("the test spool could not be written");
    }
    QList<TSpoolData> first;
    qint32 highest = 0;
    if (!SpoolFile::Read(file, first, highest))
        fuzzFail("a spool file that exists did not read", input);
    qint32 largest = 0;
    for (const TSpoolData &header : first)
        largest = qMax(largest, header.Index);
    if (largest != highest)
        fuzzFail("the highest index is not the largest read", input);
    if (!SpoolFile::Write(file, first))
        fuzzFail("a spool did not write", input);
    {
        QFile written(file);
        if (written.open(QIODevice::ReadOnly))
            keepWritten(written.readAll());
    }
    QList<TSpoolData> second;
    qint32 again = 0;
    if (!SpoolFile::Read(file, second, again) || second.size() != first.size() || again != highest)
        fuzzFail("a written spool lost headers", input);
    for (qsizetype i = 0; i < first.size(); ++i) {
        const QByteArray a = SpoolFile::LineOf(first.at(i));
        const QByteArray b = SpoolFile::LineOf(second.at(i));
        if (a != b)
            fuzzFail("a header changed from one write to the next", a, b);
    }
}

void checkBody(const QByteArray &input)
{
    const TMessageBody body = TMessageBody::Parse(input);
    qint64 carried = 0;
    for (const TBodyFile &file : body.Files) {
        if (file.Name.isEmpty() || file.Name.contains(QLatin1Char('/')) || file.Name == QLatin1String("..")
            || file.Name == QLatin1String(".") || TMessageBody::SafeName(file.Name) != file.Name)
            fuzzFail("a carried file kept more than a base name", file.Name.toUtf8());
        carried += file.Data.size();
    }
    if (carried > input.size())
        fuzzFail("the carried files hold more than the message", input);
    for (const QString &line : body.Lines)
        (void)TMessageBody::LinkedLine(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    checkSpool(folder.filePath(QStringLiteral("group.hsp")), input);
    checkBody(input);
    return 0;
}
