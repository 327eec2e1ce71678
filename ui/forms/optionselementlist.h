#pragma once

#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class XmlElement;

// A drop-down list of the entries of a settings list (news servers, proxies,
// mail accounts) over the dialog's own copies of their elements. The list
// shows the stored entries last first; new entries go to the end; OK writes
// them back in list order. A list may start with an empty entry that stands for none
// and has no copy.
class TOptionsElementList
{
public:
    // textAttribute names the attribute the entry shows.
    TOptionsElementList(QComboBox *box, const QString &textAttribute, bool emptyEntry);
    ~TOptionsElementList();

    TOptionsElementList(const TOptionsElementList &) = delete;
    TOptionsElementList &operator=(const TOptionsElementList &) = delete;

    // Copies every child of parent named childName, each above the ones
    // before it; parent may be null. Nothing is selected afterwards.
    void Load(const XmlElement *parent, const QString &childName);
    // Appends a copy of every entry to parent.
    void SaveTo(XmlElement *parent) const;

    int Count() const { return int(m_copies.size()); }
    XmlElement *At(int i) const { return m_copies.at(size_t(i)).get(); }
    // The copy of the selected entry; null with no entry or the empty one.
    XmlElement *Current() const;
    // The selected entry's text, empty for none or the empty entry.
    QString CurrentText() const;

    // Appends the element and selects it.
    void Append(std::unique_ptr<XmlElement> element);
    // Removes the selected entry with its copy and selects the first entry.
    // False when no real entry was selected.
    bool RemoveCurrent();
    // The selected entry shows its copy's text again.
    void UpdateCurrentText();
    // Selects the entry of that text, letter case ignored, or none.
    void SelectText(const QString &text);
    void SelectFirst();

    // prefix followed by the first number from start up that no entry's
    // text holds, letter case ignored.
    QString UniqueName(const QString &prefix, int start) const;

    QComboBox *box() const { return m_box; }

private:
    int offset() const { return m_emptyEntry ? 1 : 0; }

    QComboBox *m_box;
    QString m_textAttribute;
    bool m_emptyEntry;
    std::vector<std::unique_ptr<XmlElement>> m_copies;
};
