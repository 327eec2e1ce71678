// The lists a user imports: download lists (address lists, pages, the
// line-based and XML list files) and the filter and pop-up lists of
// Preferences (".pf"). The input is each of them. Every address taken is a
// download address and no list takes more than its bound; a file name taken
// from a list stays inside the download folder; a pattern list holds each
// entry once, trimmed, and exports to a file that imports into the same
// list.
#include "fuzztree.h"
#include "fuzzwindows.h"

#include "base/filesafety.h"
#include "ui/forms/listexchange.h"
#include "ui/forms/optionspatterns.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

// The lists the program exports of these addresses, in every form.
void keepExports(const QStringList &urls)
{
    QList<TListEntry> entries;
    for (const QString &url : urls) {
        TListEntry entry;
        entry.Url = url;
        entry.File = QStringLiteral("/tmp/dl/") + url.section(QLatin1Char('/'), -1);
        entry.User = QStringLiteral("user");
        entry.Password = QStringLiteral("secret");
        entry.Http = !url.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive);
        entries << entry;
    }
    for (const auto format : {TListExchange::fmtList, TListExchange::fmtHtml, TListExchange::fmtGetright,
                              TListExchange::fmtXml}) {
        QByteArray data;
        QString error;
        if (TListExchange::Render(format, entries, &data, &error))
            keepWritten(data);
    }
}

void checkAddresses(const QStringList &urls, const QByteArray &input)
{
    if (urls.size() > TListExchange::MaxImportEntries)
        fuzzFail("a download list took more entries than its bound", input);
    for (const QString &url : urls) {
        if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            && !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
            && !url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
            fuzzFail("a download list took something that is no address", input, url.toUtf8());
    }
}

void checkFileNames(const QString &text, const QString &folder)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString file = TListExchange::ConfinedFileName(line, folder);
        if (!file.isEmpty() && !FileSafety::liesInside(file, folder))
            fuzzFail("a file name from a list leads outside the download folder", line.toUtf8(), file.toUtf8());
    }
}

void checkPatterns(const QString &file, const QString &exported, const QByteArray &input)
{
    TOptionsPatternList first;
    first.Setup(QStringLiteral("Fuzz"), true);
    if (!first.Import(file))
        fuzzFail("a pattern list that exists did not import", input);
    const QStringList items = first.Items();
    if (items.size() > TOptionsPatternList::MaxListImportLines)
        fuzzFail("a pattern list took more lines than its bound", input);
    QSet<QString> seen;
    for (const QString &item : items) {
        if (item.isEmpty() || item != item.trimmed())
            fuzzFail("a pattern list took an empty or untrimmed entry", input, item.toUtf8());
        if (seen.contains(item.toLower()))
            fuzzFail("a pattern list holds an entry twice", input, item.toUtf8());
        seen.insert(item.toLower());
    }
    if (!first.Export(exported))
        fuzzFail("a pattern list did not export", input);
    QFile written(exported);
    if (written.open(QIODevice::ReadOnly))
        keepWritten(written.readAll());
    TOptionsPatternList second;
    second.Setup(QStringLiteral("Fuzz"), true);
    if (!second.Import(exported) || second.Items() != items)
        fuzzFail("an exported pattern list imports differently", input, second.Items().join(u'\n').toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    offscreenApplication();
    static QTemporaryDir folder;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(input);

    const QStringList listed = TListExchange::ReadAddressList(text);
    checkAddresses(listed, input);
    if (!qEnvironmentVariableIsEmpty("SIVANO_FUZZ_KEEP"))
        keepExports(listed);
    checkAddresses(TListExchange::ReadHtmlLinks(input), input);
    checkFileNames(text, folder.filePath(QStringLiteral("dl")));
    // Without a controller the structured lists are only read and checked.
    QString error;
    (void)TListExchange::ImportXml(input, &error);
    (void)TListExchange::ImportGetright(text);

    const QString file = folder.filePath(QStringLiteral("list.pf"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            fuzzFail("the test list could not be written");
    }
    checkPatterns(file, folder.filePath(QStringLiteral("exported.pf")), input);
    return 0;
}
