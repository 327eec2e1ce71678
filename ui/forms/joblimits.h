#pragma once

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QSpinBox;
class TSProject;

// The six limits of a project (file count, dates, sizes in kilobytes), each
// a check box that enables its value field. The new-job wizard has one for
// the limits page of every kind; the project properties window has its own.
class TJobLimits : public QWidget
{
    Q_OBJECT

public:
    explicit TJobLimits(QWidget *parent = nullptr);

    QCheckBox *FilesCheck = nullptr;
    QSpinBox *FilesValue = nullptr;
    QCheckBox *AfterCheck = nullptr;
    QDateEdit *AfterDate = nullptr;
    QCheckBox *BeforeCheck = nullptr;
    QDateEdit *BeforeDate = nullptr;
    QCheckBox *MinSizeCheck = nullptr;
    QSpinBox *MinSizeValue = nullptr;
    QCheckBox *MaxSizeCheck = nullptr;
    QSpinBox *MaxSizeValue = nullptr;
    QCheckBox *TotalCheck = nullptr;
    QSpinBox *TotalValue = nullptr;

    // Writes the ticked limits into the project: sizes in bytes (the fields
    // hold kilobytes), dates as day counts; unticked ones leave the
    // project's values as they are, except the file count, which is 0.
    void Apply(TSProject *project) const;
};
