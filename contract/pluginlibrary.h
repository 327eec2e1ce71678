#pragma once

#include <QString>

class TPluginCore;
class TSivanoCore;

// What every plug-in library shares: its one export CreateClass and the
// library-wide plug-in object behind it.
//
// A library declares its export with
//     SIVANO_PLUGIN_LIBRARY(TMyPlugin)
// in one source file; TMyPlugin is constructed from the host interface.
namespace PluginLibrary {

using Factory = TPluginCore *(*)(TSivanoCore *core);

// Checks the contract version and the host's identity answer, then creates
// the library's plug-in object once and returns it; null when the host is
// refused or anything fails. Never throws.
TPluginCore *createClass(TSivanoCore *core, double version, Factory factory);

// True when the host's "version" answer unscrambles to the identity text.
bool hostIdentityMatches(TSivanoCore *core);

// Called by the plug-in object's destructor, so a deleted object is never
// handed out again.
void pluginDestroyed(TPluginCore *plugin);

// Writes a line to the host's log when a host is known, else to Qt's log.
// Used for failures caught at the library boundary.
void logFailure(TSivanoCore *core, const QString &text);

// The folder above the folder of the library that holds this code (the
// program folder when the library lies in Plugins/), with a final "/".
QString GetHostFolder();
// The folder of the program that loaded the library, with a final "/".
QString GetExeFolder();
// Where the program keeps its settings and lists: the folder SIVANO_HOME
// names when set, else GetHostFolder().
QString GetProgramFolder();

} // namespace PluginLibrary

#define SIVANO_PLUGIN_LIBRARY(PluginClass)                                                   \
    extern "C" __attribute__((visibility("default"))) TPluginCore *CreateClass(             \
        TSivanoCore *Core, double Version)                                                   \
    {                                                                                        \
        return PluginLibrary::createClass(Core, Version, [](TSivanoCore *core) -> TPluginCore * { \
            return new PluginClass(core);                                                    \
        });                                                                                  \
    }
