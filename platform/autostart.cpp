#include "platform/autostart.h"

#include "platform/exchangeprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Autostart {

QString fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/sivano.desktop");
}

bool isEnabled()
{
    return QFileInfo::exists(fileName());
}

namespace {

// One argument of an Exec value, quoted: ", `, $ and \ take a backslash;
// "%" is a field code and doubles.
QString quotedArgument(const QString &text)
{
    QString argument;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            argument += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            argument += QLatin1Char('%');
        argument += c;
    }
    return QLatin1Char('"') + argument + QLatin1Char('"');
}

} // namespace

QString execValue(const QString &programPath, const QString &home)
{
    // A copy with a home of its own starts with it again, through env.
    QString quoted = quotedArgument(programPath);
    if (!home.isEmpty())
        quoted = QStringLiteral("env ") + quotedArgument(QStringLiteral("SIVANO_HOME=") + home) + QLatin1Char(' ')
                 + quoted;
    // Then the escapes of every string value: backslashes and line breaks.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}

void setEnabled(bool enabled, const QString &programPath)
{
    // A copy reached under a prefix of its own (a test, a trial beside the
    // user's copy) is not the user's program: it neither writes nor removes
    // the user's entry.
    if (!ExchangePrefix::current().isEmpty())
        return;
    const QString file = fileName();
    if (!enabled) {
        QFile::remove(file);
        return;
    }
    if (programPath.isEmpty())
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString home = qEnvironmentVariable("SIVANO_HOME");
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Sivano\n"
                                        "Exec=%1\n"
                                        "Icon=sivano\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(programPath, home.isEmpty() ? home : QDir(home).absolutePath()));
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(text.toUtf8());
        out.commit();
    }
}

} // namespace Autostart
