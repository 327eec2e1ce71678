#pragma once

#include <QString>

class QCheckBox;
class QLineEdit;
class QWidget;

// Small helpers of the windows' controls made or wired in code.
namespace FormControls {

QLineEdit *lineEdit(const QString &name, bool password = false);
// A check box that enables its value field.
void bindCheck(QCheckBox *check, QWidget *field);

} // namespace FormControls
