#pragma once

#include <QString>

// Utility functions shared by the program and the plug-in libraries.
namespace TSUtils {

// "*" wildcard match, ignoring letter case.
bool MatchWildcard(const QString &pattern, const QString &text);

}
