/*
 * A string list that calls its change handler, when one is set, after each edit through append,
 * insert, removeAt, clear, setItems or setCommaText; the comma-text forms go through CommaText.
 */
#include "core/watchedstringlist.h"

#include "base/commatext.h"

qsizetype WatchedStringList::indexOf(const QString &text, Qt::CaseSensitivity cs) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).compare(text, cs) == 0)
            return i;
    return -1;
}

void WatchedStringList::append(const QString &text)
{
    m_items.append(text);
    changed();
}

void WatchedStringList::insert(qsizetype index, const QString &text)
{
    // An index outside 0..size, such as -1 or 7 on a five-item list, appends at the end.
    if (index < 0 || index > m_items.size())
        index = m_items.size();
    m_items.insert(index, text);
    changed();
}

void WatchedStringList::removeAt(qsizetype index)
{
    // A bad index changes nothing and does not notify.
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    changed();
}

void WatchedStringList::clear()
{
    // Notifies even when the list was already empty.
    m_items.clear();
    changed();
}

void WatchedStringList::setItems(const QStringList &items)
{
    m_items = items;
    changed();
}

QString WatchedStringList::commaText() const
{
    return CommaText::join(m_items);
}

void WatchedStringList::setCommaText(const QString &text)
{
    setItems(CommaText::split(text));
}

void WatchedStringList::changed()
{
    if (m_onChange)
        m_onChange();
}
