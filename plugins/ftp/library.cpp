/*
 * Exports TPluginFtpExp as this library's plug-in through the host's registration macro.
 */
#include "pluginftpexp.h"

#include "contract/pluginlibrary.h"

SIVANO_PLUGIN_LIBRARY(FileRover::TPluginFtpExp)
