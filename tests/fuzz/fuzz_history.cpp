// The history as the settings file and project files keep it. What loads
// must save to text that loads into the same items and saves to the same
// text again; the look-up by address must find the oldest item holding an
// address, also after the oldest items were trimmed away.
#include "fuzztree.h"

#include "core/engine/history.h"

#include <QCoreApplication>

namespace {

QStringList historyNames()
{
    return {QStringLiteral("Item"), QStringLiteral("Url"), QStringLiteral("Referer"), QStringLiteral("Filename"),
            QStringLiteral("Date"), QStringLiteral("Size"), QStringLiteral("Project"), QStringLiteral("Status"),
            QStringLiteral("Cat"), QStringLiteral("LevelIn"), QStringLiteral("LevelOut"), QStringLiteral("Login"),
            QStringLiteral("Password"), QStringLiteral("Duration")};
}

QByteArray save(const TSHistory &history)
{
    XmlDocument doc(QStringLiteral("History"));
    history.SaveToXml(doc.root());
    return doc.saveToData();
}

// The look-up gives the oldest item holding the address, ignoring case.
void checkLookUp(const TSHistory &history, const QByteArray &text)
{
    for (int i = 0; i < history.Count(); ++i) {
        const QString url = history.GetItem(i)->Url;
        TSHistoryItem *oldest = nullptr;
        for (int j = 0; j < history.Count() && !oldest; ++j) {
            if (history.GetItem(j)->Url.compare(url, Qt::CaseInsensitive) == 0)
                oldest = history.GetItem(j);
        }
        if (history.FindByUrl(url) != oldest)
            fuzzFail(qPrintable(QStringLiteral("the look-up of \"%1\" missed its oldest item").arg(url)), text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Items trimmed away are freed once the event loop turns.
    static int argc = 1;
    static char name[] = "fuzz_history";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QStringList names = historyNames();
    // The trim limit comes from the length, so that whole files are seeds.
    const int limit = int(size % 33);
    XmlDocument input;
    if (!FuzzTree(data, size).build(input, QStringLiteral("History"), names))
        return 0;

    TSHistory first;
    if (!first.LoadFromXml(input.root()))
        return 0;
    if (first.Count() > input.root()->childCount())
        fuzzFail("the history holds more items than the file");
    const QByteArray s1 = save(first);

    XmlDocument saved;
    if (!saved.loadFromData(s1))
        fuzzFail("a saved history does not load", s1);
    TSHistory second;
    if (!second.LoadFromXml(saved.root()) || second.Count() != first.Count())
        fuzzFail("a saved history lost items", s1);
    const QByteArray s2 = save(second);
    if (sameLineEnds(s1) != sameLineEnds(s2))
        fuzzFail("the history changed from one save to the next", s1, s2);
    for (int i = 0; i < first.Count(); ++i) {
        const TSHistoryItem *a = first.GetItem(i);
        const TSHistoryItem *b = second.GetItem(i);
        // Files keep dates to the second.
        const bool sameDate = a->Date.isValid() == b->Date.isValid()
            && (!a->Date.isValid() || a->Date.toSecsSinceEpoch() == b->Date.toSecsSinceEpoch());
        if (a->Url != b->Url || a->Password != b->Password || !sameDate || a->Size != b->Size
            || a->Status != b->Status)
            fuzzFail(qPrintable(QStringLiteral("item %1 differs after a save").arg(i)), s1, s2);
    }

    checkLookUp(second, s1);
    const int before = second.Count();
    second.Trim(limit);
    const int expected = limit > 0 && before >= limit ? limit - 1 : before;
    if (second.Count() != expected)
        fuzzFail("a trim kept the wrong number of items", s1);
    checkLookUp(second, s1);
    QCoreApplication::processEvents();
    return 0;
}
