#pragma once

#include <QLineEdit>

// A one-line box in which the user presses a key combination instead of
// typing; it shows the combination as text ("Ctrl+Shift+Alt+P"). Its only
// state is that text.
class TZrHotkey : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(quint16 Shortcut READ Shortcut WRITE SetShortcut)

public:
    explicit TZrHotkey(QWidget *parent = nullptr);

    // The combination the text names, in the stored encoding of
    // platform/virtualkeys.h; 0 when it names none.
    quint16 Shortcut() const;
    // 0 empties the box.
    void SetShortcut(quint16 value);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
};
