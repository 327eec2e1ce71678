#include "ui/controls/zrhotkey.h"

#include "platform/virtualkeys.h"

#include <QKeyEvent>

TZrHotkey::TZrHotkey(QWidget *parent)
    : QLineEdit(parent)
{
    // Dropped text would stay as it is until the box loses the focus.
    setAcceptDrops(false);
    setText(QString());
}

quint16 TZrHotkey::Shortcut() const
{
    const quint16 value = VirtualKeys::textToShortCut(m_modifiersShown ? m_kept : text());
    return m_keyRequired && VirtualKeys::modifiersOnly(value) ? 0 : value;
}

void TZrHotkey::SetShortcut(quint16 value)
{
    m_modifiersShown = false;
    if (m_keyRequired && VirtualKeys::modifiersOnly(value))
        value = 0;
    setText(VirtualKeys::shortCutToText(value));
}

void TZrHotkey::SetKeyRequired(bool value)
{
    if (m_keyRequired == value)
        return;
    EndModifiers();
    m_keyRequired = value;
    if (value && VirtualKeys::modifiersOnly(VirtualKeys::textToShortCut(text())))
        clear();
}

void TZrHotkey::EndModifiers()
{
    if (!m_modifiersShown)
        return;
    m_modifiersShown = false;
    setText(m_kept);
}

bool TZrHotkey::event(QEvent *event)
{
    // Every combination is the user's answer, even one that a window or
    // the application binds to a command.
    // Escape alone stays the window's: it ends the editing.
    if (event->type() == QEvent::ShortcutOverride) {
        if (isEscape(static_cast<QKeyEvent *>(event)))
            return QLineEdit::event(event);
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

bool TZrHotkey::isEscape(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape
           && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

void TZrHotkey::keyPressEvent(QKeyEvent *event)
{
    if (isEscape(event)) {
        event->ignore();
        return;
    }
    event->accept();
    const int key = VirtualKeys::fromQtKey(event->keyCombination().toCombined());
    if (key == 0)
        return;
    const Qt::KeyboardModifiers held = event->modifiers();
    quint16 modifiers = 0;
    if (held & Qt::ShiftModifier)
        modifiers |= VirtualKeys::ShiftFlag;
    if (held & Qt::ControlModifier)
        modifiers |= VirtualKeys::CtrlFlag;
    if (held & Qt::AltModifier)
        modifiers |= VirtualKeys::AltFlag;
    // A modifier pressed on its own is the key, not one of its modifiers.
    if (key == VirtualKeys::KeyShift)
        modifiers &= ~VirtualKeys::ShiftFlag;
    else if (key == VirtualKeys::KeyControl)
        modifiers &= ~VirtualKeys::CtrlFlag;
    else if (key == VirtualKeys::KeyAlt)
        modifiers &= ~VirtualKeys::AltFlag;
    const quint16 value = quint16(key | modifiers);
    if (m_keyRequired && VirtualKeys::modifiersOnly(value)) {
        if (!m_modifiersShown)
            m_kept = text();
        m_modifiersShown = true;
    } else if (m_keyRequired && !VirtualKeys::systemWide(value)) {
        // A plain key would be taken from every program: the box keeps
        // what it had.
        EndModifiers();
        return;
    } else {
        m_modifiersShown = false;
    }
    setText(VirtualKeys::shortCutToText(value));
}

void TZrHotkey::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    // Modifiers let go without a key: no combination was made.
    if (!event->isAutoRepeat())
        EndModifiers();
}

void TZrHotkey::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    EndModifiers();
    // Text set by the program or pasted becomes the canonical form of the
    // combination it names, or empty (as do modifiers alone in a box that
    // needs a key).
    const QString canonical = VirtualKeys::shortCutToText(Shortcut());
    if (canonical != text())
        setText(canonical);
}

void TZrHotkey::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text would be typing.
    event->accept();
}
