/*
 * Makes named line edits, masked for passwords, and keeps a field enabled exactly while its check
 * box is checked.
 */
#include "ui/forms/formcontrols.h"

#include <QCheckBox>
#include <QLineEdit>

namespace FormControls {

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
    // Matches the box's state now, since the connection below only reacts to later toggles.
    field->setEnabled(check->isChecked());
    QObject::connect(check, &QCheckBox::toggled, field, &QWidget::setEnabled);
}

} // namespace FormControls
