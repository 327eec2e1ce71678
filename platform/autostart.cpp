#include "platform/autostart.h"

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

QString execValue(const QString &programPath)
{
    // Inside a quoted argument, ", `, $ and \ take a backslash; "%" is a
    // field code and doubles.
    QString argument;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            argument += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            argument += QLatin1Char('%');
        argument += c;
    }
    const QString quoted = QLatin1Char('"') + argument + QLatin1Char('"');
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
    const QString file = fileName();
    if (!enabled) {
        QFile::remove(file);
        return;
    }
    if (programPath.isEmpty())
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Sivano\n"
                                        "Exec=%1\n"
                                        "Icon=sivano\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(programPath));
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(text.toUtf8());
        out.commit();
    }
}

} // namespace Autostart
