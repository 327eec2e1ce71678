/*
 * Lets a spin box accept typed numbers outside its range. validate turns an Invalid verdict into
 * Intermediate whenever the text still parses as a whole number, so the keystroke is kept. fixup,
 * which runs when editing ends on text that is not acceptable, clamps that number to the range and
 * rebuilds the text with the prefix and suffix.
 */
#include "ui/controls/spinedit.h"

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
}

std::optional<qlonglong> TSpinEdit::typedNumber(const QString &input) const
{
    QStringView text(input);
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text = text.mid(prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix()))
        text.chop(suffix().size());
    bool ok = false;
    const qlonglong number = locale().toLongLong(text.trimmed(), &ok);
    return ok ? std::optional<qlonglong>(number) : std::nullopt;
}

QValidator::State TSpinEdit::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Invalid && typedNumber(input))
        return QValidator::Intermediate;
    return state;
}

void TSpinEdit::fixup(QString &input) const
{
    const std::optional<qlonglong> number = typedNumber(input);
    if (!number) {
        QSpinBox::fixup(input);
        return;
    }
    // The number is clamped in 64 bits before it is narrowed to int, so 99999999999 becomes
    // maximum().
    const int bounded = int(std::clamp<qlonglong>(*number, minimum(), maximum()));
    input = prefix() + textFromValue(bounded) + suffix();
}
