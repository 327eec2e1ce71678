/*
 * Exports TPluginNntpExp as this library's plug-in through the host's registration macro.
 */
#include "pluginnntpexp.h"

#include "contract/pluginlibrary.h"

SIVANO_PLUGIN_LIBRARY(NewsRover::TPluginNntpExp)
