#include "ui/forms/optionspage.h"

#include "core/options.h"
#include "ui/forms/options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TOptionsPage::TOptionsPage(TfoOptions *owner)
    : QWidget(nullptr)
    , Owner(owner)
{
}

TOptionsPage::TOptionsPage(TfoOptions *owner, const QString &name)
    : QWidget(nullptr)
    , Owner(owner)
    , PageLayout(new QVBoxLayout(this))
{
    setObjectName(name);
    PageLayout->setContentsMargins(0, 0, 0, 0);
}

void TOptionsPage::ReadSettings(TOptions &options)
{
    for (const auto &[box, option] : m_checks)
        box->setChecked(options.GetBool(option));
    for (const auto &[spin, option] : m_spins)
        SetSpin(spin, options.GetInt(option));
}

void TOptionsPage::WriteSettings(TOptions &options)
{
    for (const auto &[box, option] : m_checks)
        options.SetBool(option, box->isChecked());
    for (const auto &[spin, option] : m_spins)
        options.SetInt(option, spin->value());
}

QCheckBox *TOptionsPage::addOptionCheck(QGroupBox *group, const QString &name, const QString &caption, int option)
{
    QCheckBox *box = addCheck(group, name, caption);
    m_checks.append({box, option});
    return box;
}

void TOptionsPage::SetSpin(QSpinBox *spin, qint64 value)
{
    spin->setValue(int(std::clamp<qint64>(value, spin->minimum(), spin->maximum())));
}

void TOptionsPage::ReadCheckedSpin(QCheckBox *box, QSpinBox *spin, qint64 value)
{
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
    return Owner && Owner->Updating;
}

void TOptionsPage::setUpdating(bool on)
{
    if (Owner)
        Owner->Updating = on;
}

QGroupBox *TOptionsPage::addGroup(const QString &title)
{
    auto *group = new QGroupBox(title, this);
    new QVBoxLayout(group);
    PageLayout->addWidget(group);
    return group;
}

QBoxLayout *TOptionsPage::groupLayout(QGroupBox *group) const
{
    return static_cast<QBoxLayout *>(group->layout());
}

QCheckBox *TOptionsPage::addCheck(QGroupBox *group, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, group);
    box->setObjectName(name);
    groupLayout(group)->addWidget(box);
    return box;
}

QSpinBox *TOptionsPage::makeSpin(const QString &name, int min, int max)
{
    auto *spin = new QSpinBox(this);
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setMinimumWidth(80);
    return spin;
}

QSpinBox *TOptionsPage::addCheckedSpin(QGroupBox *group, QCheckBox *box, const QString &spinName, int min, int max,
                                       const QString &after)
{
    auto *line = new QHBoxLayout;
    groupLayout(group)->removeWidget(box);
    line->addWidget(box);
    QSpinBox *spin = makeSpin(spinName, min, max);
    line->addWidget(spin);
    if (!after.isEmpty())
        line->addWidget(new QLabel(after, group));
    line->addStretch();
    groupLayout(group)->addLayout(line);
    spin->setEnabled(false);
    connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
    return spin;
}

QSpinBox *TOptionsPage::addSpinLine(QGroupBox *group, const QString &before, const QString &spinName, int min,
                                    int max, const QString &after)
{
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(before, group));
    QSpinBox *spin = makeSpin(spinName, min, max);
    line->addWidget(spin);
    if (!after.isEmpty())
        line->addWidget(new QLabel(after, group));
    line->addStretch();
    groupLayout(group)->addLayout(line);
    return spin;
}

QGridLayout *TOptionsPage::addGrid(QGroupBox *group)
{
    auto *grid = new QGridLayout;
    groupLayout(group)->addLayout(grid);
    return grid;
}

QLineEdit *TOptionsPage::addEdit(QGridLayout *grid, const QString &caption, const QString &name, bool password)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    addField(grid, caption, edit);
    return edit;
}

void TOptionsPage::addField(QGridLayout *grid, const QString &caption, QWidget *field)
{
    const int row = grid->rowCount();
    auto *label = new QLabel(caption, this);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

TOptionsPage::ListField TOptionsPage::addListField(QGridLayout *grid, const QString &caption, const QString &listName,
                                                  const QString &addName, const QString &removeName)
{
    ListField f;
    auto *holder = new QWidget(this);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    f.List = new QComboBox(holder);
    f.List->setObjectName(listName);
    f.Add = new QToolButton(holder);
    f.Add->setObjectName(addName);
    f.Add->setText(QStringLiteral("+"));
    f.Add->setToolTip(tr("Add"));
    f.Remove = new QToolButton(holder);
    f.Remove->setObjectName(removeName);
    f.Remove->setText(QStringLiteral("-"));
    f.Remove->setToolTip(tr("Delete"));
    line->addWidget(f.List, 1);
    line->addWidget(f.Add);
    line->addWidget(f.Remove);
    addField(grid, caption, holder);
    return f;
}

QLabel *TOptionsPage::addText(QGroupBox *group, const QString &text)
{
    auto *label = new QLabel(text, group);
    label->setWordWrap(true);
    groupLayout(group)->addWidget(label);
    return label;
}

void TOptionsPage::finish()
{
    PageLayout->addStretch();
}

TOptionsPage::RetryFields TOptionsPage::addRetryFields(QGroupBox *group, const QStringList &names, int maxTimeout)
{
    RetryFields f;
    f.Retry = addCheck(group, names[0], tr("&Retry downloads up to "));
    f.RetryCount = addCheckedSpin(group, f.Retry, names[1], 1, 10000, tr("times"));
    f.Unlimited = addCheck(group, names[2], tr("&Unlimited retry if already downloaded  partially"));
    f.Timeout = addCheck(group, names[3], tr("Read &timeout"));
    f.TimeoutValue = addCheckedSpin(group, f.Timeout, names[4], 1000, maxTimeout, tr("milliseconds"));
    return f;
}

void TOptionsPage::RetryFields::Read(const TOptions &options, const QString &section) const
{
    ReadCheckedSpin(Retry, RetryCount, options.GetSectionInt(section, QStringLiteral("MaxRetry"), 100));
    Unlimited->setChecked(options.GetSectionBool(section, QStringLiteral("UnlimitedRetry"), true));
    ReadCheckedSpin(Timeout, TimeoutValue, options.GetSectionInt(section, QStringLiteral("TimeOut"), 20000));
}

void TOptionsPage::RetryFields::Write(TOptions &options, const QString &section) const
{
    options.SetSectionInt(section, QStringLiteral("MaxRetry"), CheckedSpinValue(Retry, RetryCount));
    options.SetSectionBool(section, QStringLiteral("UnlimitedRetry"), Unlimited->isChecked());
    options.SetSectionInt(section, QStringLiteral("TimeOut"), CheckedSpinValue(Timeout, TimeoutValue));
}

TOptionsPage::SplitFields TOptionsPage::addSplitFields(QGroupBox *group, const QString &splitName,
                                                       const QString &minName)
{
    SplitFields f;
    f.Split = addSpinLine(group, tr("Split downloads in "), splitName, 1, 5, tr("simultaneous parts"));
    f.SplitMin = addSpinLine(group, tr("Do not split files smaller than"), minName, 1, 2000000, tr("KB"));
    return f;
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
