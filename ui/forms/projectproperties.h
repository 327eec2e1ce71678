#pragma once

#include "core/engine/project.h"
#include "ui/forms/sform.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace Ui {
class TfoProjectProperties;
class TJobLimits;
}

// The modeless "Project Properties" window of one open project: its
// figures, the first start point's levels and mask, the limits, filters,
// login and the kind's options, and searches through what the project
// downloaded, still has queued and has collected (e-mail addresses, news
// links), with export, opening and deletion from the queue, and the
// downloads of its run that failed, each with its reason.
//
// One window per project: ShowProperties makes it on first use and later
// brings it to the front. "&Ok" writes only the fields the user changed
// into the project in memory; the project file gets them at its next save.
class TfoProjectProperties : public TSForm
{
    Q_OBJECT

public:
    explicit TfoProjectProperties(QWidget *parent = nullptr);
    ~TfoProjectProperties() override;

    // The window of the project, made and filled on first use, shown and
    // brought to the front.
    static TfoProjectProperties *ShowProperties(TSProject *project, QWidget *parent = nullptr);
    // The project's open window, or null.
    static TfoProjectProperties *Find(const TSProject *project);
    // The project goes: its window closes without writing anything.
    static void ProjectRemoved(TSProject *project);

    // Fills the window from the project; called once.
    void SetProject(TSProject *project);
    // Shows the list of failed downloads; the page shown stays when the
    // project has none.
    void ShowFailedPage();
    TSProject *Project() const { return m_project; }

    void OkButtonClick();
    void CancelButtonClick();
    void SearchDownButtonClick();
    void SearchQButtonClick();
    void SearchEButtonClick();
    void SearchLButtonClick();
    void DeleteQButtonClick();
    void DownListChange();
    // "&Selection..." and "&Complete List..." of the page shown.
    void Selection1Click();
    void CompleteList1Click();
    void actEnterExecute();
    void actHelpExecute();

    // Opens a row's text as a double click does: only http, https, ftp and
    // mailto addresses, and a bare e-mail address as mailto. False when the
    // text is refused; nothing is run then.
    static bool OpenRowText(const QString &text);

    // The most rows a search shows.
    static constexpr int MaxRows = 500;

    // The form's controls, by the names the translator and the tests find
    // them under.
    const std::unique_ptr<Ui::TfoProjectProperties> ui;
    // The e-mail and link pages' export menu.
    QMenu *ExportMenu = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    // A node of the menu tree for the page at that index of Pages.
    void addNode(int page);
    // Keeps the value each control was filled with, to tell a change.
    void remember(std::initializer_list<QWidget *> controls);
    bool changed(std::initializer_list<QWidget *> controls) const;
    // One search: items newest first, those holding the search text, at
    // most MaxRows rows.
    void search(QPushButton *button, QLineEdit *text, QTreeWidget *list, int count,
                const std::function<QString(int)> &itemText,
                const std::function<void(QTreeWidget *, int)> &addRow);
    void exportList(bool selection);
    // The failed page: each failed address of the project with its reason.
    void fillFailures(const TSProject *project);
    void showFailedCount();

    QPointer<TSProject> m_project;
    qint32 m_projectId = 0;
    // Failed downloads when the window was filled.
    qint32 m_failedCount = 0;
};
