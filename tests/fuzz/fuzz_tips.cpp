// The tips file of a language, as the tip of the day reads it at start-up.
// The window stays open exactly when the file reads and holds a tip; going
// round all the tips comes back to the first.
#include "fuzztree.h"
#include "fuzzwindows.h"

#include "core/options.h"
#include "core/sucker.h"
#include "ui/forms/tips.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("SIVANO_HOME", QFile::encodeName(home.path()));
        return QDir().mkpath(home.filePath(QStringLiteral("Languages")));
    }();
    (void)ready;
    offscreenApplication();
    static TSucker *controller = [] {
        auto *s = new TSucker();
        Sucker = s;
        s->Options->SetStr(optLanguage, QStringLiteral("Fuzz"));
        return s;
    }();
    (void)controller;

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(TfoTips::TipsFile(QStringLiteral("Fuzz")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            fuzzFail("the tips file could not be written");
    }
    XmlDocument doc;
    const int tips = doc.loadFromData(input) ? doc.root()->childCount() : 0;

    TfoTips window;
    if (window.IsOpen() != (tips > 0))
        fuzzFail("the tip window opened without a tip, or stayed shut with one", input);
    if (tips == 0)
        return 0;
    const int first = window.TipIndex;
    for (int i = 0; i < tips; ++i)
        window.NextTip();
    if (window.TipIndex != first)
        fuzzFail("going round the tips did not come back to the first", input);
    return 0;
}
