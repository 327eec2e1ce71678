// Any bytes, in any of the three parse modes: never a crash, never a hang.
#include "base/htmlparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    THtmlParser parser;
    parser.Mode = data[0] % 3;
    parser.LoadFromData(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    QStringList links;
    parser.GetLinks(links, data[0] & 4);
    return 0;
}
