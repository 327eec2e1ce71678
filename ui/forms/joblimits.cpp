/*
 * Builds the project-limits panel from its form, with each check box paired to its value field
 * through bindCheck, and copies the ticked limits into a project when Apply is called.
 */
#include "ui/forms/joblimits.h"

#include "base/datecodec.h"
#include "core/engine/project.h"
#include "ui/forms/formcontrols.h"

#include "ui_joblimits.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLocale>
#include <QSpinBox>

using namespace FormControls;

TJobLimits::TJobLimits(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TJobLimits>())
{
    ui->setupUi(this);
    // Dates as the user writes them.
    for (QDateEdit *edit : {ui->AfterDate, ui->BeforeDate})
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    bindCheck(ui->FilesCheck, ui->FilesValue);
    bindCheck(ui->AfterCheck, ui->AfterDate);
    bindCheck(ui->BeforeCheck, ui->BeforeDate);
    bindCheck(ui->MinSizeCheck, ui->MinSizeValue);
    bindCheck(ui->MaxSizeCheck, ui->MaxSizeValue);
    bindCheck(ui->TotalCheck, ui->TotalValue);
}

TJobLimits::~TJobLimits() = default;

void TJobLimits::Apply(TSProject *project) const
{
    // An unticked count writes 0 rather than keeping the project's value.
    project->MaxFiles = ui->FilesCheck->isChecked() ? ui->FilesValue->value() : 0;
    if (ui->AfterCheck->isChecked())
        project->MinDate = DateCodec::toDays(QDateTime(ui->AfterDate->date(), QTime(0, 0)));
    if (ui->BeforeCheck->isChecked())
        project->MaxDate = DateCodec::toDays(QDateTime(ui->BeforeDate->date(), QTime(0, 0)));
    // Kilobytes to bytes in 64 bits: the fields go up to 100,000,000 KB.
    const auto bytes = [](const QCheckBox *check, const QSpinBox *value) -> qint64 {
        // 1,000 KB gives 1,024,000 bytes; at 100,000,000 KB the product is 102,400,000,000, which
        // needs the 64-bit multiply.
        return check->isChecked() ? qint64(value->value()) * 1024 : 0;
    };
    // Unticked sizes write 0, unlike the dates.
    project->MinFileSize = bytes(ui->MinSizeCheck, ui->MinSizeValue);
    project->MaxFileSize = bytes(ui->MaxSizeCheck, ui->MaxSizeValue);
    project->MaxSize = bytes(ui->TotalCheck, ui->TotalValue);
}
