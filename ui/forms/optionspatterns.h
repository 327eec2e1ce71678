#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QMenu;
class QPushButton;

// A list of patterns with "&Add...", "&Remove" and "&More..." below it, as
// the banner filters, the banned addresses and titles and the spam rules
// show them. "&More..." drops down the menu "UrlsPopup" (import and export
// of ".pf" list files), which acts on the list whose button opened it.
// Entries are trimmed and empty ones are never added.
class TOptionsPatternList : public QWidget
{
    Q_OBJECT

public:
    explicit TOptionsPatternList(QWidget *parent = nullptr);

    // Makes the list and its buttons, named after listName ("FilterBox",
    // "FilterBoxAdd", ...). Unique lists refuse an entry that is there
    // already, letter case ignored.
    void Setup(const QString &listName, bool unique);

    QStringList Items() const;
    void SetItems(const QStringList &items);
    // False when the text was empty or, in a unique list, already there.
    bool Add(const QString &text);
    bool Contains(const QString &text) const;
    void RemoveSelected();

    // A ".pf" file: one entry per line. Lines are read one at a time, at
    // most MaxListImportLines of them. False, with a message, when the file
    // does not open.
    bool Import(const QString &fileName);
    // Writes the selected entries, or all when none is selected, one per
    // CRLF line, in list order. False, with a message, when it fails.
    bool Export(const QString &fileName) const;

    QListWidget *List() const { return m_list; }
    QPushButton *AddButton() const { return m_add; }
    QPushButton *RemoveButton() const { return m_remove; }
    QPushButton *MoreButton() const { return m_more; }

    // The import and export menu of the window, made on first use; its
    // actions act on the list that opened it last.
    QMenu *UrlsPopup();

    static constexpr int MaxListImportLines = 100000;

signals:
    // "&Add..." was pressed: the page asks the user for the entry.
    void addRequested();

private:
    void MoreClick();
    void Import1Click();
    void Export1Click();

    QListWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_more = nullptr;
    bool m_unique = false;
};
