#include "ui/forms/joblimits.h"

#include "base/datecodec.h"
#include "core/engine/project.h"
#include "ui/forms/formcontrols.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

using namespace FormControls;

TJobLimits::TJobLimits(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Limits"));
    auto *grid = new QGridLayout(this);
    const QDate firstDate(2001, 12, 8);
    const auto dateEdit = [&](const QString &name) {
        auto *edit = new QDateEdit(firstDate);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setMinimumWidth(120);
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        return edit;
    };
    FilesCheck = checkBox(QStringLiteral("FilesCheck"), QStringLiteral("Limit n&umber of files to"));
    FilesValue = spinBox(QStringLiteral("FilesValue"), 0, 1000000, 10000);
    AfterCheck = checkBox(QStringLiteral("AfterCheck"), QStringLiteral("Files must be modified &after"));
    AfterDate = dateEdit(QStringLiteral("AfterDate"));
    BeforeCheck = checkBox(QStringLiteral("BeforeCheck"), QStringLiteral("Files must be modified &before"));
    BeforeDate = dateEdit(QStringLiteral("BeforeDate"));
    MinSizeCheck = checkBox(QStringLiteral("MinSizeCheck"), QStringLiteral("Minimum file &size"));
    MinSizeValue = spinBox(QStringLiteral("MinSizeValue"), 0, 10000000, 10);
    MaxSizeCheck = checkBox(QStringLiteral("MaxSizeCheck"), QStringLiteral("Maximum file siz&e"));
    MaxSizeValue = spinBox(QStringLiteral("MaxSizeValue"), 0, 10000000, 2000);
    TotalCheck = checkBox(QStringLiteral("TotalCheck"), QStringLiteral("Do not downl&oad more than"));
    TotalValue = spinBox(QStringLiteral("TotalValue"), 0, 100000000, 200000);
    const QList<std::pair<QCheckBox *, QWidget *>> rows = {
        {FilesCheck, FilesValue}, {AfterCheck, AfterDate},     {BeforeCheck, BeforeDate},
        {MinSizeCheck, MinSizeValue}, {MaxSizeCheck, MaxSizeValue}, {TotalCheck, TotalValue},
    };
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(rows.at(row).first, row, 0);
        grid->addWidget(rows.at(row).second, row, 1);
        if (row >= 3)
            grid->addWidget(new QLabel(QStringLiteral("kbytes")), row, 2);
        bindCheck(rows.at(row).first, rows.at(row).second);
    }
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(int(rows.size()), 1);
}

void TJobLimits::Apply(TSProject *project) const
{
    project->MaxFiles = FilesCheck->isChecked() ? FilesValue->value() : 0;
    if (AfterCheck->isChecked())
        project->MinDate = DateCodec::toDays(QDateTime(AfterDate->date(), QTime(0, 0)));
    if (BeforeCheck->isChecked())
        project->MaxDate = DateCodec::toDays(QDateTime(BeforeDate->date(), QTime(0, 0)));
    // Kilobytes to bytes in 64 bits: the fields go up to 100,000,000 KB.
    const auto bytes = [](const QCheckBox *check, const QSpinBox *value) -> qint64 {
        return check->isChecked() ? qint64(value->value()) * 1024 : 0;
    };
    project->MinFileSize = bytes(MinSizeCheck, MinSizeValue);
    project->MaxFileSize = bytes(MaxSizeCheck, MaxSizeValue);
    project->MaxSize = bytes(TotalCheck, TotalValue);
}
