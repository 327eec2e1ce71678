// The list of downloads a protocol plug-in keeps in the program folder and
// reads at start-up, with the record of the starts since it was written
// (after a zero byte in the input, when there is one), read by the HTTP
// plug-in and by the news plug-in. What loads must save to a list that
// loads into as many downloads and saves to the same text again; a download
// keeps a file only inside the folder it names, and its counts stay within
// its size.
#include "fuzztree.h"

#include "common/fakesivanocore.h"
#include "plugins/protocols/nntp/download.h"
#include "plugins/protocols/nntp/protocol.h"

#include "base/filesafety.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "download.h"
#include "protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const CurlProtocolTraits &traits()
{
    static const CurlProtocolTraits t{{QStringLiteral("http"), QStringLiteral("https")},
                                      dkHttp,
                                      QStringLiteral("DownHttp"),
                                      QStringLiteral("Http"),
                                      QStringLiteral("HTTP "),
                                      QStringLiteral("HTTPEX: "),
                                      QStringLiteral("HTTP"),
                                      QStringLiteral("Downloads_Http.xml")};
    return t;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        fuzzFail("the test list could not be written");
}

int count(TCurlProtocol &protocol)
{
    int n = 0;
    while (protocol.GetDownload(n))
        ++n;
    return n;
}

// Loads the list file into a fresh plug-in, checks each download and saves
// the list again; gives the saved text and the number of downloads.
QByteArray loadAndSave(const QString &list, int *downloads)
{
    TCurlProtocol protocol(nullptr, traits());
    protocol.LoadOptions();
    *downloads = count(protocol);
    for (int i = 0; i < *downloads; ++i) {
        TPluginDownload *d = protocol.GetDownload(i);
        if (d->Status > dsFailed)
            fuzzFail("a download came back with a status out of range", readAll(list));
        // A file may say more came than its size (a server that sent more
        // than it announced), but the reader takes the count from the size
        // less the missing parts it kept, which lie inside the size.
        if (d->Size < 0 || d->Received < 0 || d->Received > d->Size)
            fuzzFail("a download came back with its bytes outside its size", readAll(list));
    }
    protocol.SaveOptions();
    QCoreApplication::processEvents();
    return readAll(list);
}

// Every saved file name lies inside the folder saved with it.
void checkFolders(const QByteArray &saved)
{
    QXmlStreamReader reader(saved);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Download"))
            continue;
        const QString file = reader.attributes().value(QLatin1String("Filename")).toString();
        const QString folder = reader.attributes().value(QLatin1String("SavePath")).toString();
        if (!file.isEmpty() && !folder.isEmpty() && !FileSafety::liesInside(file, folder))
            fuzzFail("a download kept a file outside its folder", saved);
    }
}

// The same for the news plug-in, whose list and record have names of their
// own; its downloads keep their files inside the folder they name too.
QByteArray loadAndSaveNews(const QString &list, int *downloads)
{
    FakeSivanoCore core;
    TNntpProtocol protocol(&core);
    protocol.LoadOptions();
    *downloads = 0;
    while (TPluginDownload *d = protocol.GetDownload(*downloads)) {
        ++*downloads;
        if (d->Status > dsFailed || d->Size < 0 || d->Received < 0 || d->Received > d->Size)
            fuzzFail("a news download came back with its status or bytes out of range", readAll(list));
        const QString file = d->FileName.toString();
        const QString folder = static_cast<TNntpDownload *>(d)->savePath();
        if (!file.isEmpty() && !folder.isEmpty() && !FileSafety::liesInside(file, folder))
            fuzzFail("a news download kept a file outside its folder", readAll(list));
    }
    if (core.added.size() != *downloads)
        fuzzFail("the host was not told of every news download read", readAll(list));
    protocol.SaveOptions();
    QCoreApplication::processEvents();
    return readAll(list);
}

void checkNews(const QString &home, const QByteArray &list, const QByteArray *starts)
{
    const QString listFile = QDir(home).filePath(QStringLiteral("Downloads_Nntp.xml"));
    const QString startsFile = QDir(home).filePath(QStringLiteral("Downloads_Nntp.starts"));
    writeAll(listFile, list);
    QFile::remove(startsFile);
    if (starts)
        writeAll(startsFile, *starts);
    int first = 0;
    const QByteArray s1 = loadAndSaveNews(listFile, &first);
    if (QFile::exists(startsFile))
        fuzzFail("the news start record outlived a save of the whole list", s1);
    if (first == 0)
        return;
    keepWritten(s1);
    int second = 0;
    const QByteArray s2 = loadAndSaveNews(listFile, &second);
    if (second != first)
        fuzzFail("a saved news list lost or gained downloads", s1, s2);
    if (s1 != s2)
        fuzzFail("the news list changed from one save to the next", s1, s2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_downloadlist";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // The plug-in finds its list in the program folder the variable names.
    static QTemporaryDir home;
    static const bool set = [] {
        qputenv("SIVANO_HOME", QFile::encodeName(home.path()));
        return true;
    }();
    (void)set;
    const QString list = QDir(home.path()).filePath(traits().listFile);
    const QString starts = QDir(home.path()).filePath(QStringLiteral("Downloads_Http.starts"));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    writeAll(list, split < 0 ? input : input.left(split));
    QFile::remove(starts);
    if (split >= 0)
        writeAll(starts, input.mid(split + 1));

    const QByteArray record = split < 0 ? QByteArray() : input.mid(split + 1);
    checkNews(home.path(), split < 0 ? input : input.left(split), split < 0 ? nullptr : &record);

    int first = 0;
    const QByteArray s1 = loadAndSave(list, &first);
    // A list that does not read is left as it was for the user to see.
    if (first == 0)
        return 0;
    checkFolders(s1);
    keepWritten(s1);
    int second = 0;
    const QByteArray s2 = loadAndSave(list, &second);
    if (second != first)
        fuzzFail("a saved list lost or gained downloads", s1, s2);
    if (s1 != s2)
        fuzzFail("the list changed from one save to the next", s1, s2);
    return 0;
}
