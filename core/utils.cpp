#include "core/utils.h"

namespace TSUtils {

namespace {

// The two runs of 16 characters that carry the low and the high half of each
// scrambled byte.
constexpr char ScrambleLowRun = 'A';
constexpr char ScrambleHighRun = 'a';

} // namespace

QByteArray Scramble(const QByteArray &text)
{
    QByteArray result;
    result.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Positions count from 1.
        const auto b = static_cast<quint8>(static_cast<quint8>(text.at(i)) ^ ((i + 1) & 0xFF));
        result.append(static_cast<char>(ScrambleLowRun + (b & 0x0F)));
        result.append(static_cast<char>(ScrambleHighRun + (b >> 4)));
    }
    return result;
}

QByteArray Unscramble(const QByteArray &text)
{
    QByteArray result;
    result.reserve(text.size() / 2);
    // A trailing odd character is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int low = static_cast<quint8>(text.at(i)) - ScrambleLowRun;
        const int high = static_cast<quint8>(text.at(i + 1)) - ScrambleHighRun;
        const auto position = static_cast<int>(result.size() + 1);
        result.append(static_cast<char>(((low + 16 * high) & 0xFF) ^ (position & 0xFF)));
    }
    return result;
}

QString Scramble(const QString &text)
{
    return QString::fromLatin1(Scramble(text.toUtf8()));
}

QString Unscramble(const QString &text)
{
    // Scrambled text only holds the two runs; anything else is damaged input
    // and still gives bytes, never a crash.
    return QString::fromUtf8(Unscramble(text.toLatin1()));
}

} // namespace TSUtils
