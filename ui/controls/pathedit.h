#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A one-line edit for a file or folder name with a small button beside it
// that opens the file or folder box. The edit can also be typed in. Like
// every control it knows nothing of the program: what it cannot take it
// reports to its owner.
class TPathEdit : public QWidget
{
    Q_OBJECT
    // What the button asks for; a form sets it.
    Q_PROPERTY(Mode mode READ mode WRITE setMode)

public:
    enum Mode { File, Folder };
    Q_ENUM(Mode)

    explicit TPathEdit(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    QString text() const;
    void setText(const QString &text);

    // Qt name filters of the file box ("Wav Files (*.wav)").
    void setFilters(const QStringList &filters) { m_filters = filters; }
    void setDefaultSuffix(const QString &suffix) { m_suffix = suffix; }
    // Only files that may be run are taken from the file box; another one
    // is left out and notAProgram tells the owner.
    void setExecutableOnly(bool on) { m_executableOnly = on; }

    QLineEdit *edit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

signals:
    void textChanged(const QString &text);
    // With setExecutableOnly: the file picked in the box cannot be run.
    void notAProgram(const QString &file);

private:
    void browse();

    Mode m_mode = File;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QStringList m_filters;
    QString m_suffix;
    bool m_executableOnly = false;
};
