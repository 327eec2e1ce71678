#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

// Text as it crosses the plug-in boundary: one length byte followed by at
// most 255 bytes of UTF-8, 256 bytes in all. Longer texts are cut on a
// character boundary, so the stored bytes always decode cleanly.
struct TShortText
{
    static constexpr int MaxBytes = 255;

    quint8 Length = 0;
    char Data[MaxBytes] = {};

    TShortText() = default;
    TShortText(const QString &text) { assign(text); }       // implicit on purpose: call sites read like text
    TShortText(const char *utf8) { assign(QString::fromUtf8(utf8)); }

    void assign(const QString &text);
    void clear() { Length = 0; }
    bool isEmpty() const { return Length == 0; }

    QString toString() const { return QString::fromUtf8(Data, Length); }
    QByteArray toUtf8() const { return QByteArray(Data, Length); }

    bool operator==(const TShortText &other) const
    {
        return Length == other.Length && std::memcmp(Data, other.Data, Length) == 0;
    }
};

static_assert(sizeof(TShortText) == 256, "a short text is a length byte and 255 bytes");
static_assert(alignof(TShortText) == 1, "short texts sit unaligned inside fixed records");

// The longest prefix of utf8 of at most maxBytes bytes that does not split a
// multi-byte character.
QByteArray cutUtf8(const QByteArray &utf8, int maxBytes = TShortText::MaxBytes);
