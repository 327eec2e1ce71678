#pragma once

#include <QSpinBox>

#include <optional>

// A spin box that takes a typed whole number beyond its range as the nearest
// bound when the edit is done, where a plain spin box refuses the keystroke
// that leaves the range and keeps the digits typed before it ("25" in a box
// of 1 to 20 would stay 2).
class TSpinEdit : public QSpinBox
{
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    // The number in input without the prefix and suffix; nullopt when it is
    // not a whole number.
    std::optional<qlonglong> typedNumber(const QString &input) const;
};
