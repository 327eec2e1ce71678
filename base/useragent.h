#pragma once

#include <QString>

namespace TSUtils {

// What the program calls itself to web servers unless the user says
// otherwise: the product name and its web site in parentheses.
QString DefaultUserAgent();

} // namespace TSUtils
