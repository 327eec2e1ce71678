/*
 * Exports TPluginHttpExp as this library's plug-in through the host's macro.
 */
#include "pluginhttpexp.h"

#include "contract/pluginlibrary.h"

SIVANO_PLUGIN_LIBRARY(WebRover::TPluginHttpExp)
