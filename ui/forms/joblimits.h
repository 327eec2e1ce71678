#pragma once

#include <QWidget>

#include <memory>

class TSProject;

namespace Ui {
class TJobLimits;
}

// The six limits of a project (file count, dates, sizes in kilobytes), each
// a check box that enables its value field. The new-job wizard has one for
// the limits page of every kind; the project properties window has its own.
class TJobLimits : public QWidget
{
    Q_OBJECT

public:
    explicit TJobLimits(QWidget *parent = nullptr);
    ~TJobLimits() override;

    // Writes the ticked limits into the project: sizes in bytes (the fields
    // hold kilobytes), dates as day counts; unticked ones leave the
    // project's values as they are, except the file count, which is 0.
    void Apply(TSProject *project) const;

    // The controls, by the names the translator and the tests find them
    // under.
    const std::unique_ptr<Ui::TJobLimits> ui;
};
