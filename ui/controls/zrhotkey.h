#pragma once

#include <QLineEdit>

// A one-line box in which the user presses a key combination instead of
// typing; it shows the combination as text ("Ctrl+Shift+Alt+P"). Its only
// state is that text.
class TZrHotkey : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(quint16 Shortcut READ Shortcut WRITE SetShortcut)
    Q_PROPERTY(bool KeyRequired READ KeyRequired WRITE SetKeyRequired)

public:
    explicit TZrHotkey(QWidget *parent = nullptr);

    // The combination the text names, in the stored encoding of
    // platform/virtualkeys.h; 0 when it names none.
    quint16 Shortcut() const;
    // 0 empties the box.
    void SetShortcut(quint16 value);

    // A box for a system-wide hot key needs a key held with Ctrl or Alt, or
    // a function key: modifiers pressed alone only show until they are let
    // go, other keys are not taken, and the box keeps the combination it
    // had. Off by default, as the bypass keys are modifiers alone. Escape
    // alone is never a key here: it goes to the window.
    bool KeyRequired() const { return m_keyRequired; }
    void SetKeyRequired(bool value);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    static bool isEscape(const QKeyEvent *event);
    // Back to the combination from before the modifiers were pressed.
    void EndModifiers();

    bool m_keyRequired = false;
    // While modifiers alone are held in a box that needs a key: the text
    // they replaced.
    bool m_modifiersShown = false;
    QString m_kept;
};
