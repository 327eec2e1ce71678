#pragma once

#include "nntpexplorer.h"

#include "plugins/explorer/explorerplugin.h"

namespace NewsRover {

struct TNntpExpTraits
{
    static const TExplorerTraits Table;
};

// The news explorer's plug-in object: "NNTP Explorer..." in the host's
// explorer menu, opening TfoNntpExplorer windows.
class TPluginNntpExp : public TPluginExplorer<TNntpExpTraits, TfoNntpExplorer>
{
public:
    using TPluginExplorer::TPluginExplorer;

    static TPluginNntpExp *Instance() { return static_cast<TPluginNntpExp *>(TExplorerPlugin::Instance()); }

    // The news spool folder, with a final "/": the host option "NntpSpool",
    // or "Spool/" in the program folder. Created when missing.
    QString GetSpoolFolder();
};

// The library's text of key, translated; the key itself while no plug-in
// object exists.
QString NewsText(const QString &key);

} // namespace NewsRover
