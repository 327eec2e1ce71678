#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A line edit for a file or folder name with a flat "..." button beside it
// that opens the file or folder box (through Chooser, so tests answer it).
// The name can be typed as well; both ways report textChanged, and the box
// also reports fileChosen.
class FileEdit : public QWidget
{
    Q_OBJECT

public:
    enum Mode { OpenFile, SaveFile, Folder };

    explicit FileEdit(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    // The box's title and, for files, its Qt name filters.
    void setCaption(const QString &caption) { m_caption = caption; }
    void setFilters(const QStringList &filters) { m_filters = filters; }

    QString text() const;
    // Sets the text without reporting it.
    void setText(const QString &text);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

    // What the button does: opens the box at the current name; true when a
    // name was chosen, which is then the text.
    bool browse();

signals:
    void textChanged(const QString &text);
    void fileChosen(const QString &name);

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    Mode m_mode = OpenFile;
    QString m_caption;
    QStringList m_filters;
    bool m_setting = false;
};
