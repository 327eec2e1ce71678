#pragma once

#include "httpexplorer.h"

#include "plugins/explorer/explorerplugin.h"

namespace WebRover {

struct THttpExpTraits
{
    static const TExplorerTraits Table;
};

// The web explorer's plug-in object: "HTTP Explorer..." in the host's
// explorer menu, opening TfoHttpExplorer windows.
class TPluginHttpExp : public TPluginExplorer<THttpExpTraits, TfoHttpExplorer>
{
public:
    using TPluginExplorer::TPluginExplorer;

    static TPluginHttpExp *Instance() { return static_cast<TPluginHttpExp *>(TExplorerPlugin::Instance()); }
};

} // namespace WebRover
