#include "contract/shorttext.h"

QByteArray cutUtf8(const QByteArray &utf8, int maxBytes)
{
    if (maxBytes <= 0)
        return QByteArray();
    if (utf8.size() <= maxBytes)
        return utf8;
    int end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that straddles the limit, and drop that character.
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

void TShortText::assign(const QString &text)
{
    const QByteArray bytes = cutUtf8(text.toUtf8());
    Length = static_cast<quint8>(bytes.size());
    std::memcpy(Data, bytes.constData(), bytes.size());
}
