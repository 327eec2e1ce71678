// The browser's compressed hand-over text: a declared length, then a zlib stream.
#include "core/fosivano.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text;
    QString error;
    const bool ok = TfoSivano::InflateMap(reinterpret_cast<const char *>(data), qint64(size), &text, &error);
    // A refusal always says why and hands back nothing.
    if (!ok && (error.isEmpty() || !text.isEmpty()))
        __builtin_trap();
    return 0;
}
