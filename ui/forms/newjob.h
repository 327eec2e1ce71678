#pragma once

#include "core/engine/grouplists.h"
#include "ui/forms/joblimits.h"
#include "ui/forms/sform.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TfoNewJob;

namespace Ui {
class TfoNewJob;
}

// The choice of accepted or refused extensions of one page: all (or none),
// the predefined groups ticked in the list, or a custom text. Its controls
// are named after it ("Accept" has "AcceptAny", "AcceptList", ...).
class TExtensionChoice : public QWidget
{
    Q_OBJECT

public:
    explicit TExtensionChoice(QWidget *parent = nullptr);

    // Makes the controls, named after this widget, with the captions of
    // the three choices.
    void Setup(const QStringList &captions);

    QRadioButton *AnyButton = nullptr;
    QRadioButton *PredefinedButton = nullptr;
    QRadioButton *CustomButton = nullptr;
    QTreeWidget *List = nullptr;
    QLineEdit *CustomText = nullptr;

    // The chosen extensions in upper case, one entry each; empty for all.
    QStringList Extensions() const;
};

// The modal "New job" wizard: a single download, or a web, FTP or news
// project, asked page by page. Each page is checked before the next one
// shows. After OK the opener calls CreateJob while the wizard still exists;
// Run does all of it.
class TfoNewJob : public TSForm
{
    Q_OBJECT

public:
    enum TJobKind { jkNone = -1, jkDownload = 0, jkWeb = 1, jkFtp = 2, jkNews = 3 };
    enum TPage {
        pgChoose, pgDown, pgSite, pgSite2, pgSite3, pgSite4, pgSite5, pgSite6,
        pgFtp1, pgFtp2, pgFtp3, pgFtp4, pgFtp5, pgNntp, pgNntp2, pgNntp3, PageCount
    };

    // presetUrl: an address handed over by the browser side or the main
    // window; without one the clipboard text is taken.
    explicit TfoNewJob(QWidget *owner = nullptr, const QString &presetUrl = QString());
    ~TfoNewJob() override;

    // The main window's entry: the wizard on its first page, or with kind
    // ticked and Next pressed; on OK the job is created. True on OK.
    static bool Run(QWidget *owner, TJobKind kind = jkNone, const QString &presetUrl = QString());

    // Ticks the kind on the first page and runs the Next step.
    void QuickStart(TJobKind kind);

    // Turns the answers into the job. Called once, after OK.
    void CreateJob();

    // The first address of the wizard from a preset or the clipboard text.
    static QString NormalizeOpeningUrl(const QString &text);
    // Checks and completes an address as the Down, Site or Ftp1 page does;
    // false when it is refused.
    static bool CheckDownUrl(QString &url);
    static bool CheckSiteUrl(QString &url);
    static bool CheckFtpUrl(QString &url);

    // Fills a report view of extension groups (type name, extensions).
    static void FillExtensionLists(QTreeWidget *list);
    // Searches the selected server's group-list file for names that hold
    // one of the terms.
    void SearchGroups(const QStringList &terms);
    // Moves the ticked search results into the chosen groups.
    void SearchBoxClick();
    // Lets go of the running group-list download and stops it.
    void CancelListDownload();
    // "Refresh List..." and "Get new groups...".
    void StartListDownload(TGroupListNotifier::TListAction action);

    // The steps of the buttons, the Enter key and F1.
    void NextButtonClick();
    void PreviousButtonClick();
    void TerminateButtonClick();
    void Action1Execute();
    void actHelpExecute();

    TPage CurrentPage() const;
    TJobKind Kind() const;
    // The project file the save dialog gave.
    QString ProjectFile;

    // The group lists of the news page, with the running list download.
    TSGroupLists GroupLists;

    // The form's controls, by the names the translator and the tests find
    // them under.
    const std::unique_ptr<Ui::TfoNewJob> ui;
    // The news page's menus.
    QAction *RefreshList1 = nullptr;
    QAction *Getnewgroups1 = nullptr;
    QAction *SearchWithin = nullptr;
    QList<QAction *> PredefinedSearches;
    QAction *FilterLow = nullptr;
    QAction *FilterHigh = nullptr;

    // The predefined searches' terms, in menu order.
    static const QList<QStringList> PredefinedTerms;
    // The most rows a group search shows.
    static constexpr int MaxSearchRows = 1000;
    // How often a running search lets events through.
    static constexpr int SearchEventsMs = 50;

    // The group address kept unseen on each row of SearchBox and GroupBox.
    static QString GroupAddress(const QTreeWidgetItem *row);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void buildMenus();
    void fillProxies();
    void fillServers();
    void showPage(TPage page);
    void fail(const QString &message, QWidget *focus);
    bool askProjectFile(bool preset);
    QString kindName() const;
    QString kindFolder() const;
    QString downloadFolder() const;
    QString folderFor(const QString &name) const;
    void pasteInto(QLineEdit *edit);

    TPage m_page = pgChoose;
    QButtonGroup *m_kinds = nullptr;
};

