#pragma once

#include <QString>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// Controls that windows built in code make by the dozen, each named for the
// translator and the tests.
namespace FormControls {

QCheckBox *checkBox(const QString &name, const QString &caption, bool checked = false);
QSpinBox *spinBox(const QString &name, int minimum, int maximum, int value);
QLineEdit *lineEdit(const QString &name, bool password = false);
// A check box that enables its value field.
void bindCheck(QCheckBox *check, QWidget *field);

} // namespace FormControls
