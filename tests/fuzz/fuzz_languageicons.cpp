// Languages/Icons.xml: the flags of the language menu, one element per
// language whose text is a small bitmap file in hex. Each flag taken is
// named and no larger than the menu allows; a broken one is skipped.
#include "fuzzwindows.h"

#include "ui/controls/imagelist.h"
#include "ui/forms/languagemenu.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    offscreenApplication();
    // The menu finds the file in the program folder the variable names.
    static QTemporaryDir home;
    static const QString file = [] {
        qputenv("SIVANO_HOME", QFile::encodeName(home.path()));
        QDir(home.path()).mkpath(QStringLiteral("Languages"));
        return QDir(home.path()).filePath(QStringLiteral("Languages/Icons.xml"));
    }();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            fprintf(stderr, "the flags file could not be written\n");
            abort();
        }
    }
    QMenu menu;
    TImageList flags(16);
    TLanguageMenu languages(nullptr, &menu, &flags);
    languages.BuildLanguageMenu();
    if (languages.FlagNames().size() != flags.Count()) {
        fprintf(stderr, "invariant broken: %d flag names for %d flags\n", int(languages.FlagNames().size()),
                flags.Count());
        abort();
    }
    for (const QString &name : languages.FlagNames()) {
        if (name.isEmpty()) {
            fprintf(stderr, "invariant broken: a flag without a name\n");
            abort();
        }
    }
    return 0;
}
