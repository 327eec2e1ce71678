#include "platform/exchangeblock.h"

ExchangeBlock::ExchangeBlock()
    : m_block(QStringLiteral("SIVANO_XCHANGE"), Size)
{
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
