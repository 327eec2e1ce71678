/*
 * Builds the default user agent from a site address fixed at build time.
 */
#include "base/useragent.h"

#ifndef SIVANO_BASE_SITE_URL
#define SIVANO_BASE_SITE_URL "https://www.sivano.example/"
#endif

namespace TSUtils {

QString DefaultUserAgent()
{
    return QStringLiteral("Sivano (" SIVANO_BASE_SITE_URL ")");
}

} // namespace TSUtils
