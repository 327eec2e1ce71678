// The update service's answer, as the check reads it once the download
// ends. Whatever the answer holds, the check asks before anything is
// downloaded, never has a setup run by itself, offers no empty address,
// and records the check only when the answer was read.
#include "fuzztree.h"

#include "contract/records.h"
#include "core/options.h"
#include "core/services/updatecheck.h"

namespace {

struct Seen
{
    int asks = 0;
    int prompts = 0;
    int messages = 0;
    int saves = 0;
    QString url;
    TDownloadOptions options;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TOptions options;
    static Seen seen;
    static const bool hooked = [] {
        TUpdateHost &host = UpdateHost();
        host.Options = &options;
        host.Ask = [](const QString &) { return ++seen.asks, true; };
        host.AddDownloadPrompt = [](const QString &url, const TDownloadOptions &o) {
            ++seen.prompts;
            seen.url = url;
            seen.options = o;
        };
        host.ShowMessage = [](const QString &) { ++seen.messages; };
        host.SaveOptions = [] { ++seen.saves; };
        host.Now = [] { return QDateTime(QDate(2026, 12, 15), QTime(8, 0)); };
        return true;
    }();
    (void)hooked;
    // A manual check or not, and whether the size is told first, come from
    // the length, so that whole answers are seeds.
    const bool manual = size & 1;
    const bool reportsSize = size & 2;
    QByteArray answer;
    if (size > 0 && data[0] == '<') {
        answer = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    } else {
        XmlDocument doc;
        FuzzTree(data, size)
            .build(doc, QStringLiteral("Update"),
                   {QStringLiteral("Version"), QStringLiteral("Url"), QStringLiteral("Update"),
                    QStringLiteral("Build"), QStringLiteral("Text")});
        answer = doc.saveToData();
    }

    seen = Seen();
    constexpr qint64 NotChecked = -12345;
    options.SetInt(optLastUpdateCheck, NotChecked);

    TAutoUpdaterNotifier notifier(manual);
    if (TAutoUpdaterNotifier::Current() != &notifier)
        fuzzFail("a new check is not the running one");
    if (reportsSize)
        notifier.OnSize(answer.size());
    notifier.OnData(answer.size());
    notifier.OnComplete(answer);
    if (TAutoUpdaterNotifier::Current())
        fuzzFail("a check still runs after its answer came", answer);

    const bool recorded = options.GetInt(optLastUpdateCheck) != NotChecked;
    if (answer.size() > UpdateAnswerCap && (recorded || seen.asks || seen.messages))
        fuzzFail("an answer past the cap was read");
    if (seen.asks > 1 || seen.prompts > seen.asks || seen.messages > 1)
        fuzzFail("the check asked or told more than once", answer);
    if (seen.prompts) {
        if (seen.url.isEmpty() || seen.url != seen.url.trimmed())
            fuzzFail("an update offered an empty or untrimmed address", answer);
        if (seen.options.AutoExecute || seen.options.Count != 1)
            fuzzFail("an update download would run by itself", answer);
    }
    if ((seen.asks || seen.messages) && (!recorded || seen.saves != 1))
        fuzzFail("a read answer was not recorded", answer);
    if (seen.messages && !manual)
        fuzzFail("an automatic check told the user nothing was new", answer);
    if (recorded && options.GetInt(optLastUpdateCheck) != 46371)
        fuzzFail("the check was recorded under another day", answer,
                 QByteArray::number(options.GetInt(optLastUpdateCheck)));
    return 0;
}
