/*
 * Base for the preference pages. It keeps widget and option-id pairs registered by bindOption and
 * reads or writes them plainly, and it offers static helpers for spins and for box-plus-spin
 * pairs. RetryFields and SplitFields group the controls each protocol page repeats and read or
 * write fixed keys in a named section. The updating flag lives on the owning dialog, so every page
 * of one dialog shares it.
 */
#include "ui/forms/optionspage.h"

#include "core/options.h"
#include "ui/forms/formcontrols.h"
#include "ui/forms/options.h"

#include <QCheckBox>
#include <QSpinBox>

#include <algorithm>

TOptionsPage::TOptionsPage(TfoOptions *owner)
    : QWidget(nullptr)
    , Owner(owner)
{
}

void TOptionsPage::ReadSettings(TOptions &options)
{
    for (const auto &[box, option] : m_checks)
        box->setChecked(options.GetBool(option));
    for (const auto &[spin, option] : m_spins)
        SetSpin(spin, options.GetInt(option));
}

QWidget *TOptionsPage::RefusedField(QString *)
{
    return nullptr;
}

void TOptionsPage::WriteSettings(TOptions &options)
{
    for (const auto &[box, option] : m_checks)
        options.SetBool(option, box->isChecked());
    for (const auto &[spin, option] : m_spins)
        options.SetInt(option, spin->value());
}

void TOptionsPage::SetSpin(QSpinBox *spin, qint64 value)
{
    // Clamping happens before the int cast, so a stored value outside int range cannot wrap;
    // 500000 in a spin with maximum 99999 shows 99999.
    spin->setValue(int(std::clamp<qint64>(value, spin->minimum(), spin->maximum())));
}

void TOptionsPage::ReadCheckedSpin(QCheckBox *box, QSpinBox *spin, qint64 value)
{
    // A value of 0 or below unticks the box and leaves the spin's own value untouched.
    box->setChecked(value > 0);
    if (value > 0)
        SetSpin(spin, value);
    spin->setEnabled(box->isChecked());
}

qint64 TOptionsPage::CheckedSpinValue(const QCheckBox *box, const QSpinBox *spin)
{
    return box->isChecked() ? spin->value() : 0;
}

bool TOptionsPage::updating() const
{
    // Without an owner the flag always reads false and setUpdating does nothing.
    return Owner && Owner->Updating;
}

void TOptionsPage::setUpdating(bool on)
{
    if (Owner)
        Owner->Updating = on;
}

void TOptionsPage::RetryFields::BindBoxes() const
{
    FormControls::bindCheck(Retry, RetryCount);
    FormControls::bindCheck(Timeout, TimeoutValue);
}

void TOptionsPage::RetryFields::Read(const TOptions &options, const QString &section) const
{
    // When the section has no values, the defaults are 100 retries and a 20000 time-out, so both
    // boxes start ticked.
    ReadCheckedSpin(Retry, RetryCount, options.GetSectionInt(section, QStringLiteral("MaxRetry"), 100));
    Unlimited->setChecked(options.GetSectionBool(section, QStringLiteral("UnlimitedRetry"), true));
    ReadCheckedSpin(Timeout, TimeoutValue, options.GetSectionInt(section, QStringLiteral("TimeOut"), 20000));
}

void TOptionsPage::RetryFields::Write(TOptions &options, const QString &section) const
{
    // An unticked box writes 0, which ReadCheckedSpin reads back as unticked.
    options.SetSectionInt(section, QStringLiteral("MaxRetry"), CheckedSpinValue(Retry, RetryCount));
    options.SetSectionBool(section, QStringLiteral("UnlimitedRetry"), Unlimited->isChecked());
    options.SetSectionInt(section, QStringLiteral("TimeOut"), CheckedSpinValue(Timeout, TimeoutValue));
}

void TOptionsPage::SplitFields::Read(const TOptions &options, const QString &section) const
{
    SetSpin(Split, options.GetSectionInt(section, QStringLiteral("ThreadsCount"), 3));
    SetSpin(SplitMin, options.GetSectionInt(section, QStringLiteral("MinSplitSize"), 500000));
}

void TOptionsPage::SplitFields::Write(TOptions &options, const QString &section) const
{
    options.SetSectionInt(section, QStringLiteral("ThreadsCount"), Split->value());
    options.SetSectionInt(section, QStringLiteral("MinSplitSize"), SplitMin->value());
}
