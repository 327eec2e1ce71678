/*
 * Declares TNntpProtocol as this library's plug-in through SIVANO_PLUGIN_LIBRARY.
 */
#include "protocol.h"

#include "contract/pluginlibrary.h"

SIVANO_PLUGIN_LIBRARY(TNntpProtocol)
