#pragma once

#include "ftpexplorer.h"

#include "plugins/explorer/explorerplugin.h"

namespace FileRover {

struct TFtpExpTraits
{
    static const TExplorerTraits Table;
};

// The FTP explorer's plug-in object: "FTP Explorer..." in the host's
// explorer menu, opening TfoFtpExplorer windows.
class TPluginFtpExp : public TPluginExplorer<TFtpExpTraits, TfoFtpExplorer>
{
public:
    using TPluginExplorer::TPluginExplorer;

    static TPluginFtpExp *Instance() { return static_cast<TPluginFtpExp *>(TExplorerPlugin::Instance()); }
};

} // namespace FileRover
