#include "ui/forms/formcontrols.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace FormControls {

QCheckBox *checkBox(const QString &name, const QString &caption, bool checked)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QSpinBox *spinBox(const QString &name, int minimum, int maximum, int value)
{
    auto *box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setMinimumWidth(90);
    return box;
}

QLineEdit *lineEdit(const QString &name, bool password)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void bindCheck(QCheckBox *check, QWidget *field)
{
    field->setEnabled(check->isChecked());
    QObject::connect(check, &QCheckBox::toggled, field, &QWidget::setEnabled);
}

} // namespace FormControls
