// An FTP server's LIST answer, read in the Unix or the DOS style.
#include "ftplisting.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray listing(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const FtpEntry &entry : parseFtpListing(listing, QDate(2026, 6, 15))) {
        // A name never leads out of the folder it was listed in.
        if (entry.name.contains(QLatin1Char('/')) || entry.name == QLatin1String("..")
            || entry.name == QLatin1String("."))
            __builtin_trap();
    }
    return 0;
}
