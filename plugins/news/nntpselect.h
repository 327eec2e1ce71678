#pragma once

#include "contract/grouplistnotifier.h"

#include "base/grouplistsearch.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class TSivanoCore;

namespace Ui {
class TfoNntpSelect;
}

namespace NewsRover {

class TListNotifier;

// The modal "Select Newsgroup" dialog: the user picks a news server of the
// host, searches its group-list file for groups whose name holds a text,
// and chooses groups. When the list is missing or stale the dialog has the
// host fetch it again. The results of the last search stay for the
// library's lifetime, so reopening the dialog shows them again.
//
// The explorer creates it, sets Sivano, translates it, calls LoadHosts and
// runs it; after OK it reads Hosts, Group and SelectedGroups().
class TfoNntpSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TfoNntpSelect(QWidget *owner = nullptr);
    ~TfoNntpSelect() override;

    TSivanoCore *Sivano = nullptr;

    QComboBox *Hosts = nullptr;
    QLineEdit *Group = nullptr;
    QToolButton *SearchButton = nullptr;
    QToolButton *ActionsButton = nullptr;
    QTableWidget *SearchBox = nullptr;
    QPushButton *Ok = nullptr;
    QPushButton *Cancel = nullptr;
    QLabel *ListStatus = nullptr;        // what the list download does
    QProgressBar *ListProgress = nullptr;  // busy while it runs

    QAction *actSearch = nullptr;      // "Search in groups"
    QList<QAction *> PredefinedSearches;
    QAction *actFilterLow = nullptr;
    QAction *actFilterHigh = nullptr;
    QAction *actRefreshList = nullptr;
    QAction *actGetNewGroups = nullptr;

    // The text each predefined search puts into Group, in menu order.
    static const QStringList PredefinedTexts;

    // The server and results of the last search, kept while the library is
    // loaded.
    static QString LastHost;
    static QList<GroupListEntry> LastGroups;

    // The running list download's notifier, or null.
    TListNotifier *ListNotifier = nullptr;

    // Fills Hosts from the host's "NntpHosts" section and shows the last
    // results again.
    void LoadHosts();
    // The group names of the selected result rows, top to bottom.
    QStringList SelectedGroups() const;

public slots:
    // Searches the server's group-list file for the group text.
    void Search();
    // Has the host fetch the server's group list again.
    void RefreshList(TGroupListNotifier::TListAction action);
    // Lets go of the running list download and stops it.
    void AbortList();
    // What the list download reports: a line, and its end (the text says
    // how it ended).
    void ListLine(const QString &text);
    void ListEnded(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillRows(const QList<GroupListEntry> &groups);
    void restoreLayout();
    void saveLayout();
    void done(int result) override;

    std::unique_ptr<Ui::TfoNntpSelect> ui;
    bool m_listRunning = false;  // the list download has not ended yet
};

} // namespace NewsRover
