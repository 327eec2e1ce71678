// A document that loads must save to something that loads again, with the
// same shape.
#include "base/xmldocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static int countElements(const XmlElement *e)
{
    int n = 1;
    for (int i = 0; i < e->childCount(); ++i)
        n += countElements(e->childAt(i));
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XmlDocument doc;
    if (!doc.loadFromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    XmlDocument again;
    if (!again.loadFromData(doc.saveToData()))
        abort();
    if (countElements(again.root()) != countElements(doc.root()))
        abort();
    return 0;
}
