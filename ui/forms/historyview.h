#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <limits>

class QAction;
class QMenu;
class THistoryTree;
class TSHistoryItem;

// The History page: which finished downloads the list shows (a time range
// or a category), how it follows the controller's history events, the
// list menu and its commands, and the Recent Downloads menus. The
// controller's history events reach it through HistoryChanged and
// HistoryItemRemoved: the main window passes them on, or HookController
// takes them directly.
class THistoryView : public QObject
{
    Q_OBJECT

public:
    // The list's filter: a time range, or (>= 0) a category's id.
    enum TFilter { FilterToday = -1, FilterWeek = -2, FilterMonth = -3, FilterAll = -4 };
    // Nothing shown yet: events add no rows.
    static constexpr int NoFilter = std::numeric_limits<int>::min();

    explicit THistoryView(THistoryTree *tree, QObject *parent = nullptr);
    ~THistoryView() override;

    THistoryTree *Tree() const;
    int Filter() const { return m_filter; }

    // Whether an item belongs in the list under filter on the day today:
    // the same day; the same ISO week of the same week-year; the same
    // month of the same year; everything; or the category.
    static bool Passes(const TSHistoryItem *item, int filter, const QDate &today);
    // Empties the list and fills it with the history's items that pass
    // filter, oldest first.
    void ShowHistory(int filter);
    // The controller's events.
    void HistoryChanged(TSHistoryItem *item);
    void HistoryItemRemoved(TSHistoryItem *item);
    // Points the controller's history events here until this object goes.
    void HookController();

    // The list menu ("HistoryPopup"): its entries are shown for the
    // selection when it opens.
    QMenu *Popup() const { return m_popup; }
    void UpdatePopup();
    QAction *Action(const QString &name) const;

    // Commands over the selected items, in the list's order.
    void Execute();
    void Browse();
    void Delete();
    void CheckForUpdate();
    void DownloadAgain();
    void OpenUrl();
    void OpenSourcePage();
    void CopyUrl();
    void CopySourceUrl();
    // The whole history goes, item by item, once the user agrees.
    void ClearHistory();
    // The selected items are put into the category (0: none); a category
    // view is shown afresh.
    void AssignCategory(qint32 id);
    // Rebuilds the list menu's "&Category" entries from the categories.
    void BuildCategoryMenu();

    // Rebuilds a Recent Downloads menu: its first entry stays and says that
    // there is nothing when no other entry was added; then the history
    // items from the newest back to the second (the first is left out), at
    // most RecentLimit, disabled when the file is gone.
    void FillRecentDownloads(QMenu *menu);
    static constexpr int RecentLimit = 10;

    // The day the time filters compare with; the system's date unless set.
    std::function<QDate()> Today;
    // Shows the list that will hold a download of url (the main window's
    // SelectViewForUrl).
    std::function<void(const QString &url)> SelectViewForUrl;
    // Opens an address in the web browser (the main window's
    // OpenInBrowser); unset, the desktop opens http, https and ftp
    // addresses.
    std::function<void(const QString &url)> OpenInBrowser;

private:
    QDate today() const;
    QList<TSHistoryItem *> selection() const;
    void openInBrowser(const QString &url);
    QAction *addCommand(const QString &name, const QString &caption, void (THistoryView::*command)());
    void addAgain(bool prompt);

    QPointer<THistoryTree> m_tree;
    int m_filter = NoFilter;
    QMenu *m_popup;
    QAction *m_nameEntry = nullptr;
    QAction *m_nameSeparator = nullptr;
    QAction *m_selectItem = nullptr;
    QMenu *m_categoryMenu = nullptr;
    bool m_hooked = false;
};
