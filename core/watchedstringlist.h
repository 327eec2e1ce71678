#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A list of texts that tells its owner after every change made through its
// own operations, so that a setting kept in another form (comma text, a
// section of elements) can be rewritten at once. Each operation reports one
// change, however many entries it touches.
class WatchedStringList
{
public:
    using ChangeHandler = std::function<void()>;

    void setChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }

    const QStringList &items() const { return m_items; }
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString &at(qsizetype index) const { return m_items.at(index); }
    qsizetype indexOf(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool contains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return indexOf(text, cs) >= 0;
    }
    QStringList::const_iterator begin() const { return m_items.cbegin(); }
    QStringList::const_iterator end() const { return m_items.cend(); }

    void append(const QString &text);
    // An index out of range appends.
    void insert(qsizetype index, const QString &text);
    // An index out of range changes nothing.
    void removeAt(qsizetype index);
    void clear();
    void setItems(const QStringList &items);

    QString commaText() const;
    void setCommaText(const QString &text);

private:
    void changed();

    QStringList m_items;
    ChangeHandler m_onChange;
};
