#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QCheckBox;
class QSpinBox;
class TfoOptions;
class TOptions;

// One page of the Preferences dialog. The dialog fills every page from the
// settings when it opens and has every page write back on OK; nothing
// reaches the settings before that. Each page's fixed layout is a form of
// its own (options<page>.ui), named after the page.
class TOptionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit TOptionsPage(TfoOptions *owner);

    // Both handle the boxes and spins bound to an option one to one; a page
    // with more to do calls them first.
    virtual void ReadSettings(TOptions &options);
    virtual void WriteSettings(TOptions &options);
    // The field whose value cannot be stored, with the reason in reason;
    // null when the page can be written.
    virtual QWidget *RefusedField(QString *reason);

    // Shows value in the spin, brought inside the spin's range.
    static void SetSpin(QSpinBox *spin, qint64 value);
    // A box that enables a spin and stands for "0 is off": ticked when the
    // value is above 0, the spin then showing it.
    static void ReadCheckedSpin(QCheckBox *box, QSpinBox *spin, qint64 value);
    // The spin's value while the box is ticked, else 0.
    static qint64 CheckedSpinValue(const QCheckBox *box, const QSpinBox *spin);

protected:
    // The retry, partial-retry and time-out settings every protocol section
    // has: "MaxRetry" (0: no retries), "UnlimitedRetry" and "TimeOut" (0: no
    // read time-out), each number behind a box.
    struct RetryFields
    {
        QCheckBox *Retry = nullptr;
        QSpinBox *RetryCount = nullptr;
        QCheckBox *Unlimited = nullptr;
        QCheckBox *Timeout = nullptr;
        QSpinBox *TimeoutValue = nullptr;

        // Each box enables its number.
        void BindBoxes() const;
        void Read(const TOptions &options, const QString &section) const;
        void Write(TOptions &options, const QString &section) const;
    };
    // How a download is split: "ThreadsCount" parts, files from
    // "MinSplitSize" up.
    struct SplitFields
    {
        QSpinBox *Split = nullptr;
        QSpinBox *SplitMin = nullptr;

        void Read(const TOptions &options, const QString &section) const;
        void Write(TOptions &options, const QString &section) const;
    };

    // True while the dialog fills the fields of a list entry: the change
    // handlers of those fields do nothing then.
    bool updating() const;
    void setUpdating(bool on);

    // A box that is one Boolean option, read and written plainly.
    void bindOption(QCheckBox *box, int option) { m_checks.append({box, option}); }
    // A spin that is one integer option, read and written plainly.
    void bindOption(QSpinBox *spin, int option) { m_spins.append({spin, option}); }

    TfoOptions *Owner;

private:
    QList<QPair<QCheckBox *, int>> m_checks;
    QList<QPair<QSpinBox *, int>> m_spins;
};
