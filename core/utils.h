#pragma once

// Utility functions shared by the program and the plug-in libraries.
namespace TSUtils {
}
