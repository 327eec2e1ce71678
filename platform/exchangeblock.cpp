/*
 * Reads and writes fixed fields of the shared block at the offsets the header declares. While the
 * block is not attached, each getter returns 0 or an empty text and each setter does nothing.
 */
#include "platform/exchangeblock.h"

#include <QtEndian>

ExchangeBlock::ExchangeBlock(const QString &name)
    : m_block(name, Size)
{
}

quint8 ExchangeBlock::MapPending() const
{
    return isOpen() ? quint8(m_block.data()[MapPendingOffset]) : 0;
}

void ExchangeBlock::SetMapPending(quint8 value)
{
    if (isOpen())
        m_block.data()[MapPendingOffset] = char(value);
}

QString ExchangeBlock::History(int index) const
{
    // Each slot is one ShortText field of 256 bytes, so index 2 starts at 769 + 2 * 256 = 1281.
    if (index < 0 || index >= HistoryCount)
        return QString();
    return text(HistoryOffset + index * ShortText::FieldSize);
}

void ExchangeBlock::SetHistory(int index, const QString &value)
{
    if (index >= 0 && index < HistoryCount)
        setText(HistoryOffset + index * ShortText::FieldSize, value);
}

qint32 ExchangeBlock::PendingCommand() const
{
    // The value is stored little-endian so that every side reads the same bytes, whatever its
    // host's byte order.
    return isOpen() ? qFromLittleEndian<qint32>(m_block.data() + PendingCommandOffset) : 0;
}

void ExchangeBlock::SetPendingCommand(qint32 value)
{
    if (isOpen())
        qToLittleEndian<qint32>(value, m_block.data() + PendingCommandOffset);
}

QString ExchangeBlock::text(int offset) const
{
    return isOpen() ? ShortText::read(m_block.data() + offset) : QString();
}

void ExchangeBlock::setText(int offset, const QString &value)
{
    if (isOpen())
        ShortText::write(m_block.data() + offset, value);
}
