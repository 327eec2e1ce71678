/*
 * Gives the shared curl-based protocol the settings of FTP: the one scheme it serves, its download
 * kind, and the fixed section name, names and texts the base is constructed with; the library
 * macro exports the class.
 */
#include "protocol.h"

#include "contract/plugindownload.h"
#include "contract/pluginlibrary.h"

// FTP downloads and directory listings.
class TFtpProtocol : public TCurlProtocol
{
public:
    explicit TFtpProtocol(TSivanoCore *core)
        : TCurlProtocol(core, {{QStringLiteral("ftp")},
                               dkFtp,
                               QStringLiteral("DownFtp"),
                               QStringLiteral("Ftp"),
                               QStringLiteral("FTP "),
                               QStringLiteral("FTPEX: "),
                               QStringLiteral("FTP 1.0"),
                               QStringLiteral("Downloads_Ftp.xml")})
    {
    }
};

SIVANO_PLUGIN_LIBRARY(TFtpProtocol)
