#pragma once

#include "ui/forms/sform.h"

#include <memory>
#include <vector>

class QListWidgetItem;
class TSchedulerTask;

namespace Ui {
class TfoScheduler;
}

// "Scheduler": edits copies of the scheduled tasks; OK writes them all back
// into the settings' "Scheduler" section, which reaches Options.xml with the
// next save. The scheduler keeps running the stored tasks until then. Not
// modal, at most one open; it frees itself and its copies on closing.
class TfoScheduler : public TSForm
{
    Q_OBJECT

public:
    explicit TfoScheduler(QWidget *parent = nullptr);
    ~TfoScheduler() override;

    // The main window's scheduler action: the open dialog comes to the front
    // (restored when minimised), or a new one opens.
    static TfoScheduler *ShowScheduler();
    // The open dialog, or null.
    static TfoScheduler *Current();

    // The argument page an action shows: 0 address, 1 download, 2 project,
    // 3 none.
    static int ArgumentPage(int action);

    int TaskCount() const { return int(m_tasks.size()); }
    const TSchedulerTask *Task(int index) const;
    // The selected task, or null.
    TSchedulerTask *SelectedTask() const;

    void AddTask();
    void DeleteTask();
    // Writes every task into the section, in list order, and closes.
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The row of the one selected entry, or -1.
    int SelectedRow() const;
    void LoadTasks();
    void FillProjects();
    void FillDownloads();
    void TasksListClick();
    void RefreshFields();
    void FieldChanged();
    void ActionChanged();
    void ShowArgumentPage();

    std::unique_ptr<Ui::TfoScheduler> ui;
    // The copies, in list order; each list entry shows one.
    std::vector<std::unique_ptr<TSchedulerTask>> m_tasks;
    bool m_filling = false;
};
