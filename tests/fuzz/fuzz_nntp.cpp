// Overview lines and article bodies as a news server might send them. The
// first byte says whether the body continues a split uuencoded post.
#include "plugins/protocols/nntp/articledecoder.h"
#include "plugins/protocols/nntp/overview.h"
#include "plugins/protocols/nntp/poststore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &line : lines) {
        NntpHeader header;
        if (!NntpHeader::parse(line, &header))
            continue;
        // Each value goes into a one-line record of the news explorer.
        if (header.index < 0 || header.size < 0 || header.lines < 0 || hasControl(header.subject)
            || hasControl(header.author) || hasControl(header.id) || hasControl(header.reference))
            abort();
    }

    const DecodedArticle article = ArticleDecoder::decode(lines, data[0] & 1);
    // Every line is either text or encoded data, and no encoding gives more
    // bytes than it was sent as.
    qsizetype decoded = 0;
    for (const QByteArray &line : article.text)
        decoded += line.size();
    for (const DecodedSection &section : article.sections) {
        decoded += section.data.size();
        const QString name = NntpPostStore::safeFileName(QString::fromUtf8(section.name));
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
            abort();
    }
    if (decoded > bytes.size())
        abort();
    const QByteArray memory = article.memoryBody();
    if (memory.size() < decoded)
        abort();
    return 0;
}
