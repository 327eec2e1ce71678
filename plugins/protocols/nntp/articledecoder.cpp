/*
 * Splits an article body into plain text lines and the files encoded in it. decode walks the lines
 * once: a "=ybegin " line hands control to decodeYenc, and a uuencode begin line (or, with
 * continueUu, a leading full data line) hands it to decodeUu. Each decoder returns the index of
 * the first line after its section, so the walk resumes there, and every other line is kept as
 * text. Each section records its data, whether it was complete and the problems met, and textBody
 * and memoryBody rebuild the text alone or the text followed by the files.
 */
#include "articledecoder.h"

#include <zlib.h>

namespace {

// The value of "key=" on a yEnc control line, up to the next blank.
QByteArray keyword(const QByteArray &line, const QByteArray &key)
{
    // The leading blank keeps a key from matching the end of a longer key, so "part" is not found
    // inside "xpart=".
    const QByteArray needle = ' ' + key + '=';
    const int at = line.indexOf(needle);
    if (at < 0)
        return {};
    const int start = at + needle.size();
    // The value ends at the next blank or at the line's end, so in "=yend size=100 crc32=ab" the
    // key "size" gives "100".
    int end = line.indexOf(' ', start);
    if (end < 0)
        end = line.size();
    return line.mid(start, end - start);
}

qint64 keywordNumber(const QByteArray &line, const QByteArray &key, qint64 fallback = -1)
{
    bool ok = false;
    // A missing key or a value that is not a number gives the fallback.
    const qint64 value = keyword(line, key).toLongLong(&ok);
    return ok ? value : fallback;
}

bool isUuBegin(const QByteArray &line, QByteArray *name)
{
    // "begin 644 name": a mode of three or four octal digits, then the name.
    if (!line.startsWith("begin "))
        return false;
    // The blank after the mode must sit at 9 or 10, so "begin 644 x" has three digits and "begin
    // 0644 x" has four; every digit must lie from 0 to 7.
    const int space = line.indexOf(' ', 6);
    if (space < 9 || space > 10)
        return false;
    for (int i = 6; i < space; ++i) {
        if (line[i] < '0' || line[i] > '7')
            return false;
    }
    *name = line.mid(space + 1).trimmed();
    return !name->isEmpty();
}

// Returns the index of the line after "=yend", or the number of lines when no such line comes.
int decodeYenc(int from, const QList<QByteArray> &all, DecodedSection *section)
{
    const QByteArray &head = all[from];
    section->kind = DecodedSection::Yenc;
    section->part = int(keywordNumber(head, "part", 0));
    section->total = int(keywordNumber(head, "total", 0));
    section->fileSize = keywordNumber(head, "size");
    // The name runs to the end of the line, blanks included, so it is not read with keyword.
    const int nameAt = head.indexOf(" name=");
    if (nameAt >= 0)
        section->name = head.mid(nameAt + 6).trimmed();
    int i = from + 1;
    if (i < all.size() && all[i].startsWith("=ypart ")) {
        const qint64 begin = keywordNumber(all[i], "begin");
        // yEnc counts from 1 and the section from 0: begin=1 gives 0; a missing or non-positive
        // value gives -1.
        section->begin = begin > 0 ? begin - 1 : -1;
        ++i;
    } else if (section->part == 0) {
        section->begin = 0;
    }
    for (; i < all.size(); ++i) {
        const QByteArray &line = all[i];
        if (line.startsWith("=yend")) {
            const qint64 size = keywordNumber(line, "size");
            // Complete only when the announced size equals the decoded length; a missing size
            // gives -1, which never matches.
            section->complete = size == section->data.size();
            if (!section->complete)
                section->problems << QStringLiteral("size %1 announced, %2 decoded").arg(size).arg(section->data.size());
            QByteArray crc = keyword(line, "pcrc32");
            // One part when part and total are both 0 or 1; then "crc32" may stand in for a
            // missing "pcrc32".
            const bool onePart = section->part <= 1 && section->total <= 1;
            if (crc.isEmpty() && onePart)
                crc = keyword(line, "crc32");
            // In a part of several, "crc32" is the whole file's.
            const QByteArray fileCrc = onePart ? QByteArray() : keyword(line, "crc32");
            if (!fileCrc.isEmpty())
                section->fileCrc = fileCrc.toUInt(&section->fileCrcKnown, 16);
            if (!crc.isEmpty()) {
                bool ok = false;
                const quint32 expected = crc.toUInt(&ok, 16);
                section->crcChecked = true;
                // An unreadable hex value also counts as a mismatch.
                section->crcOk = ok && expected == ArticleDecoder::crc32(section->data);
                if (!section->crcOk)
                    section->problems << QStringLiteral("CRC mismatch");
            }
            return i + 1;
        }
        QByteArray &out = section->data;
        bool escaped = false;
        // Each byte is the character minus 42, and after '=' minus 106, wrapping at 256: '*' gives
        // 0 and "=@" gives 214.
        for (const char c : line) {
            if (escaped) {
                out.append(char(quint8(c) - 64 - 42));
                escaped = false;
            } else if (c == '=') {
                escaped = true;
            } else {
                out.append(char(quint8(c) - 42));
            }
        }
    }
    // The lines ran out, so i equals the line count here.
    section->problems << QStringLiteral("no closing =yend line");
    return i;
}

// Decodes from the given line until "end" (complete) or the first line that is not a uuencoded
// line, whose index is returned so decode keeps it as text.
int decodeUu(int from, const QList<QByteArray> &all, DecodedSection *section)
{
    section->kind = DecodedSection::Uu;
    int i = from;
    for (; i < all.size(); ++i) {
        const QByteArray &line = all[i];
        if (line == "end" || line.startsWith("end ")) {
            section->complete = true;
            return i + 1;
        }
        if (!ArticleDecoder::decodeUuLine(line, &section->data))
            return i;
    }
    return i;
}

} // namespace

quint32 ArticleDecoder::crc32(const QByteArray &data, quint32 before)
{
    // zlib's CRC-32 carried on from before; 0 starts a fresh sum.
    return quint32(::crc32(uLong(before), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

bool ArticleDecoder::decodeUuLine(const QByteArray &line, QByteArray *out)
{
    if (line.isEmpty())
        return false;
    // The first character gives the byte count as its code minus 32 in six bits: 'M' gives 45, and
    // '`' gives 0.
    const int count = (quint8(line[0]) - 32) & 63;
    // Four characters carry three bytes, rounded up: 45 bytes need 60.
    const int needed = (count + 2) / 3 * 4;
    // Some encoders add a checksum character or drop trailing blanks.
    if (line.size() - 1 > needed + 1 || (count > 0 && line.size() - 1 < needed - 2))
        return false;
    QByteArray chars = line.mid(1);
    // Missing trailing characters become blanks, which decode as zero bits.
    chars.append(QByteArray(needed - qMin<int>(needed, chars.size()), ' '));
    for (int i = 0; i < needed; ++i) {
        // Every character must lie from blank to '`'.
        if (chars[i] < ' ' || chars[i] > '`')
            return false;
    }
    int written = 0;
    for (int i = 0; i < needed && written < count; i += 4) {
        const quint8 a = (quint8(chars[i]) - 32) & 63;
        const quint8 b = (quint8(chars[i + 1]) - 32) & 63;
        const quint8 c = (quint8(chars[i + 2]) - 32) & 63;
        const quint8 d = (quint8(chars[i + 3]) - 32) & 63;
        // Four six-bit values are packed into three bytes.
        const char bytes[3] = {char(a << 2 | b >> 4), char(b << 4 | c >> 2), char(c << 6 | d)};
        // The last group may carry fewer than three bytes; the rest is padding and is dropped.
        const int take = qMin(3, count - written);
        out->append(bytes, take);
        written += take;
    }
    return true;
}

DecodedArticle ArticleDecoder::decode(const QList<QByteArray> &lines, bool continueUu)
{
    DecodedArticle article;
    int i = 0;
    while (i < lines.size()) {
        const QByteArray &line = lines[i];
        QByteArray name;
        if (line.startsWith("=ybegin ")) {
            DecodedSection section;
            i = decodeYenc(i, lines, &section);
            article.sections.append(section);
        } else if (isUuBegin(line, &name)) {
            DecodedSection section;
            section.name = name;
            i = decodeUu(i + 1, lines, &section);
            if (!section.complete)
                section.problems << QStringLiteral("no closing end line");
            article.sections.append(section);
        } else if (continueUu && article.sections.isEmpty() && line.size() > 1 && line[0] == 'M'
                   && decodeUuLine(line, &name)) {
            // A later part of a split uuencoded post: data from its first full line on.
            DecodedSection section;
            i = decodeUu(i, lines, &section);
            article.sections.append(section);
        } else {
            article.text.append(line);
            ++i;
        }
    }
    return article;
}

QByteArray DecodedArticle::textBody() const
{
    QByteArray body;
    for (const QByteArray &line : text)
        body += line + "\r\n";
    return body;
}

QByteArray DecodedArticle::memoryBody() const
{
    QByteArray body = textBody();
    for (const DecodedSection &section : sections) {
        // The name is written as the poster gave it.
        body += "//FILE=" + section.name + "\r\n";
        body += section.data;
        body += "\r\n//END\r\n";
    }
    return body;
}
