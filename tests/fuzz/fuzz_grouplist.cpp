// A news server's group-list file, read record by record.
#include "base/utils.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString name;
    qint32 posts = 0;
    while (TSUtils::ReadStreamString(buffer, name, posts)) {
    }
    return 0;
}
