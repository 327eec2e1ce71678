/*
 * Gives the shared curl-based protocol the settings of HTTP: the two schemes it serves, http and
 * https, its download kind, and the fixed section name, names and texts the base is constructed
 * with; the library macro exports the class.
 */
#include "protocol.h"

#include "contract/plugindownload.h"
#include "contract/pluginlibrary.h"

// HTTP and HTTPS downloads.
class THttpProtocol : public TCurlProtocol
{
public:
    explicit THttpProtocol(TSivanoCore *core)
        : TCurlProtocol(core, {{QStringLiteral("http"), QStringLiteral("https")},
                               dkHttp,
                               QStringLiteral("DownHttp"),
                               QStringLiteral("Http"),
                               QStringLiteral("HTTP "),
                               QStringLiteral("HTTPEX: "),
                               QStringLiteral("HTTP and HTTPS 1.0"),
                               QStringLiteral("Downloads_Http.xml")})
    {
    }
};

SIVANO_PLUGIN_LIBRARY(THttpProtocol)
