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
    return VirtualKeys::textToShortCut(text());
}

void TZrHotkey::SetShortcut(quint16 value)
{
    setText(VirtualKeys::shortCutToText(value));
}

bool TZrHotkey::event(QEvent *event)
{
    // Every combination is the user's answer, even one that a window or
    // the application binds to a command.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void TZrHotkey::keyPressEvent(QKeyEvent *event)
{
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
    setText(VirtualKeys::shortCutToText(quint16(key | modifiers)));
}

void TZrHotkey::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Text set by the program or pasted becomes the canonical form of the
    // combination it names, or empty.
    const QString canonical = VirtualKeys::shortCutToText(Shortcut());
    if (canonical != text())
        setText(canonical);
}

void TZrHotkey::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text would be typing.
    event->accept();
}
