/*
 * Keeps a combo box and a vector of owned element copies in step, so that box row i + offset()
 * shows the text attribute of m_copies[i]; offset() is 1 when an empty leading entry exists and 0
 * otherwise. Load fills both sides from a parent element, and the dialog edits the copies through
 * Current. UpdateCurrentText refreshes the row text afterwards. Append and RemoveCurrent change
 * box and vector together, and SaveTo hands clones back to a parent.
 */
#include "ui/forms/optionselementlist.h"

#include "base/xmldocument.h"

#include <QComboBox>
#include <QSignalBlocker>

TOptionsElementList::TOptionsElementList(QComboBox *box, const QString &textAttribute, bool emptyEntry)
    : m_box(box)
    , m_textAttribute(textAttribute)
    , m_emptyEntry(emptyEntry)
{
    if (m_emptyEntry)
        m_box->addItem(QString());
    // Nothing is selected at first, not even the empty entry, until a caller selects a row.
    m_box->setCurrentIndex(-1);
}

TOptionsElementList::~TOptionsElementList() = default;

void TOptionsElementList::Load(const XmlElement *parent, const QString &childName)
{
    // The blocker keeps clear and the inserts from firing currentIndexChanged while the box and
    // the copies differ in length.
    const QSignalBlocker quiet(m_box);
    m_box->clear();
    m_copies.clear();
    if (m_emptyEntry)
        m_box->addItem(QString());
    if (parent) {
        // Each stored entry goes to the top: the list shows the last stored
        // first, and OK stores them back in the order shown.
        for (const XmlElement *child : parent->children(childName)) {
            m_copies.insert(m_copies.begin(), child->clone());
            // Inserting at offset() puts each row just below the empty entry, matching the insert
            // at the front of m_copies; children A, B, C end as rows C, B, A and copies C, B, A.
            m_box->insertItem(offset(), child->attribute(m_textAttribute));
        }
    }
    m_box->setCurrentIndex(-1);
}

void TOptionsElementList::SaveTo(XmlElement *parent) const
{
    for (const auto &copy : m_copies)
        parent->addChild(copy->clone());
}

XmlElement *TOptionsElementList::Current() const
{
    const int i = m_box->currentIndex() - offset();
    // Example with the empty entry: selecting it gives 0 - 1 = -1, and no selection gives -2, so
    // both return null.
    return i >= 0 && i < Count() ? At(i) : nullptr;
}

QString TOptionsElementList::CurrentText() const
{
    return Current() ? m_box->currentText() : QString();
}

void TOptionsElementList::Append(std::unique_ptr<XmlElement> element)
{
    const QString text = element->attribute(m_textAttribute);
    m_copies.push_back(std::move(element));
    m_box->addItem(text);
    // The new row is always a new index, so currentIndexChanged fires and connected handlers see
    // the appended copy.
    m_box->setCurrentIndex(m_box->count() - 1);
}

bool TOptionsElementList::RemoveCurrent()
{
    const int i = m_box->currentIndex() - offset();
    if (i < 0 || i >= Count())
        return false;
    {
        const QSignalBlocker quiet(m_box);
        m_copies.erase(m_copies.begin() + i);
        // The copy and its row go together under the blocker; the row is the copy index plus
        // offset().
        m_box->removeItem(i + offset());
        m_box->setCurrentIndex(-1);
    }
    // Runs after the blocker is released so its signal reaches the handlers; with the empty entry,
    // row 0 is that entry and Current is then null.
    SelectFirst();
    return true;
}

void TOptionsElementList::UpdateCurrentText()
{
    if (XmlElement *copy = Current())
        m_box->setItemText(m_box->currentIndex(), copy->attribute(m_textAttribute));
}

void TOptionsElementList::SelectText(const QString &text)
{
    int found = -1;
    for (int i = 0; i < m_box->count(); ++i)
        if (m_box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    // Every row is searched, the empty entry too, so an empty text selects it when present.
    m_box->setCurrentIndex(found);
}

void TOptionsElementList::SelectFirst()
{
    m_box->setCurrentIndex(m_box->count() > 0 ? 0 : -1);
    // An unchanged index sends no signal, yet the fields must follow.
    emit m_box->currentIndexChanged(m_box->currentIndex());
}

QString TOptionsElementList::UniqueName(const QString &prefix, int start) const
{
    // Each row can rule out only one name, so at most count() + 1 numbers are tried; prefix
    // "Host", start 2, rows "host2" and "Host3" give "Host4".
    for (int n = start;; ++n) {
        const QString name = prefix + QString::number(n);
        bool taken = false;
        for (int i = 0; i < m_box->count() && !taken; ++i)
            taken = m_box->itemText(i).compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            return name;
    }
}
