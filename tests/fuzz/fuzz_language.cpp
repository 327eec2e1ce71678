// The string part of a language file.
#include "core/strings.h"
#include "base/translatorstrings.h"
#include "base/xmldocument.h"

#include <cstddef>
#include <cstdint>

// Parses each input as an XML document and, when it loads, hands its root to one translator string
// table, which is registered once on the first run and kept for every later run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TranslatorStrings strings = [] {
        TranslatorStrings s;
        Strings::RegisterStrings(s);
        return s;
    }();
    XmlDocument doc;
    if (doc.loadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        strings.translate(*doc.root());
    return 0;
}
