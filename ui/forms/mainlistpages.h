#pragma once

#include <QImage>
#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TfoMain;
class THistoryTree;
class THistoryView;
class TImageList;
class TProjectCommands;
class TProjectTree;

// The main window's Projects and History pages: the two lists placed in
// their pages and fed by the window's controller signals, the category
// views (navigation bar, History > Categories and the history list's
// "&Category" menu), the history commands of the menus and the recent
// projects and downloads menus.
//
// Made before the window's FormCreate, so the lists get their stored
// column layouts and the projects of the start-up reach the list; the
// category menus are built once the settings are loaded (BuildCategoryMenus).
class TMainListPages : public QObject
{
    Q_OBJECT

public:
    explicit TMainListPages(TfoMain *main);
    ~TMainListPages() override;

    TProjectTree *ProjectTree() const { return m_projectTree; }
    THistoryTree *HistoryTree() const { return m_historyTree; }
    TProjectCommands *ProjectCommands() const { return m_projects; }
    THistoryView *HistoryView() const { return m_history; }
    // The action of the category views: its caption and picture are the
    // category's, its data the category id.
    QAction *CategoryAction() const { return m_categoryAction; }

    // Cuts the category entries back to the fixed ones and adds one per
    // category of the controller: a navigation-bar item, an entry in
    // History > Categories and one in the history list's "&Category" menu.
    void BuildCategoryMenus();
    // Shows the history items of category id; nothing for an unknown id.
    void ShowCategory(qint32 id);
    // After the categories dialog: the category entries are built again and
    // a category view shown is shown afresh (or All Files, when its
    // category is gone).
    void AfterCategoriesEdit();
    // The Projects view was chosen: its list takes the keyboard.
    void FocusProjects();

    // The fixed items of the navigation bar's history group.
    static constexpr int FixedHistoryItems = 4;

private:
    void ShowHistoryView(int filter);
    void FocusList(QWidget *list);
    void RebaseImages(TImageList *images, QList<QImage> *base);
    void SetCategoryImages(const QList<QImage> &small, const QList<QImage> &large);

    TfoMain *m_main;
    TProjectTree *m_projectTree;
    THistoryTree *m_historyTree;
    TProjectCommands *m_projects;
    THistoryView *m_history;
    QAction *m_categoryAction;
    QAction *m_noCategory = nullptr;
    QAction *m_categorySeparator = nullptr;
    QList<QAction *> m_categoryEntries;
    // The window's pictures without the categories' icons.
    QList<QImage> m_baseSmall;
    QList<QImage> m_baseLarge;
    bool m_settingImages = false;
    bool m_built = false;
};
