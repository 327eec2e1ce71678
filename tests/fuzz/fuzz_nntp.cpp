// Overview lines and article bodies as a news server might send them.
#include "plugins/protocols/nntp/articledecoder.h"
#include "plugins/protocols/nntp/overview.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &line : lines) {
        NntpHeader header;
        NntpHeader::parse(line, &header);
    }
    const DecodedArticle article = ArticleDecoder::decode(lines, data[0] & 1);
    (void)article.memoryBody();
    return 0;
}
