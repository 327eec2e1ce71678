/*
 * Clears the library's cached plug-in object when that object is deleted.
 */
#include "contract/plugincore.h"

#include "contract/pluginlibrary.h"

TPluginCore::~TPluginCore()
{
    PluginLibrary::pluginDestroyed(this);
}
