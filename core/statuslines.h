#pragma once

#include <QString>
#include <QStringList>

class TPluginDownload;

// The status lines a download keeps for the details panel: its values
// "status=0", "status=1", ... up to the first empty one. A line that begins
// with "<" tells why the download failed or was refused.
namespace StatusLines {

// A plug-in that answers every name would never end the list.
inline constexpr int MaxLines = 10000;

QStringList Of(TPluginDownload *download);
// The last line marked "<", without the mark; empty when there is none.
QString FailureReason(TPluginDownload *download);

} // namespace StatusLines
