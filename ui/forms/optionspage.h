#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class TfoOptions;
class TOptions;

// One page of the Preferences dialog. The dialog fills every page from the
// settings when it opens and has every page write back on OK; nothing
// reaches the settings before that.
class TOptionsPage : public QWidget
{
    Q_OBJECT

public:
    // A page whose form names it.
    explicit TOptionsPage(TfoOptions *owner);
    TOptionsPage(TfoOptions *owner, const QString &name);

    // Both handle the boxes and spins bound to an option one to one; a page
    // with more to do calls them first.
    virtual void ReadSettings(TOptions &options);
    virtual void WriteSettings(TOptions &options);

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
    SplitFields addSplitFields(QGroupBox *group, const QString &splitName, const QString &minName);
    // names: retry box, retry spin, unlimited box, time-out box, time-out
    // spin.
    RetryFields addRetryFields(QGroupBox *group, const QStringList &names, int maxTimeout);

    // True while the dialog fills the fields of a list entry: the change
    // handlers of those fields do nothing then.
    bool updating() const;
    void setUpdating(bool on);

    // A box that is one Boolean option, read and written plainly.
    void bindOption(QCheckBox *box, int option) { m_checks.append({box, option}); }
    // A spin that is one integer option, read and written plainly.
    void bindOption(QSpinBox *spin, int option) { m_spins.append({spin, option}); }

    // Building blocks of the pages, laid out top to bottom.
    QGroupBox *addGroup(const QString &title);
    QCheckBox *addCheck(QGroupBox *group, const QString &name, const QString &caption);
    // A box that is one Boolean option, read and written plainly.
    QCheckBox *addOptionCheck(QGroupBox *group, const QString &name, const QString &caption, int option);
    // A spin that is one integer option, read and written plainly.
    void bindSpin(QSpinBox *spin, int option) { m_spins.append({spin, option}); }
    QSpinBox *makeSpin(const QString &name, int min, int max);
    // A box, a spin and a text after it on one line; the box enables the
    // spin.
    QSpinBox *addCheckedSpin(QGroupBox *group, QCheckBox *box, const QString &spinName, int min, int max,
                             const QString &after);
    // A spin with a text before and after it on one line.
    QSpinBox *addSpinLine(QGroupBox *group, const QString &before, const QString &spinName, int min, int max,
                          const QString &after);
    // A grid of captions and fields inside a group.
    QGridLayout *addGrid(QGroupBox *group);
    QLineEdit *addEdit(QGridLayout *grid, const QString &caption, const QString &name, bool password = false);
    void addField(QGridLayout *grid, const QString &caption, QWidget *field);
    // A drop-down list of entries with add and delete buttons beside it, as
    // a field of grid.
    struct ListField
    {
        QComboBox *List = nullptr;
        QToolButton *Add = nullptr;
        QToolButton *Remove = nullptr;
    };
    ListField addListField(QGridLayout *grid, const QString &caption, const QString &listName, const QString &addName,
                           const QString &removeName);
    QLabel *addText(QGroupBox *group, const QString &text);
    void finish();

    QBoxLayout *groupLayout(QGroupBox *group) const;

    TfoOptions *Owner;
    QVBoxLayout *PageLayout = nullptr;

private:
    QList<QPair<QCheckBox *, int>> m_checks;
    QList<QPair<QSpinBox *, int>> m_spins;
};
