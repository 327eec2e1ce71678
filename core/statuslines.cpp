/*
 * Collects a download's numbered status values up to the first empty one and finds the newest
 * failure reason among them.
 */
#include "core/statuslines.h"

#include "contract/plugindownload.h"

namespace StatusLines {

QStringList Of(TPluginDownload *download)
{
    QStringList lines;
    // A null download yields an empty list, so FailureReason then returns an empty string.
    for (int i = 0; download && i < MaxLines; ++i) {
        const QString value = download->GetValue(QStringLiteral("status=") + QString::number(i));
        if (value.isEmpty())
            break;
        lines << value;
    }
    return lines;
}

QString FailureReason(TPluginDownload *download)
{
    const QStringList lines = Of(download);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QLatin1Char('<')))
            return line->mid(1);
    }
    return QString();
}

} // namespace StatusLines
