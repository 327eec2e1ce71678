#pragma once

#include <QList>
#include <QString>

// The 16-bit key combinations stored in the settings: the low byte is a
// virtual-key code (the Windows numbering, which the stored files use), plus
// 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt. The text form is the
// one the settings hold, "Ctrl+Shift+Alt+P".
namespace VirtualKeys {

constexpr quint16 ShiftFlag = 0x2000;
constexpr quint16 CtrlFlag = 0x4000;
constexpr quint16 AltFlag = 0x8000;

constexpr int KeyShift = 0x10;
constexpr int KeyControl = 0x11;
constexpr int KeyAlt = 0x12;

// Empty for 0 and for keys without a name. Modifiers are written in the
// order Ctrl, Shift, Alt.
QString shortCutToText(quint16 shortCut);
// Modifiers in any order and any letter case, then one key name; 0 when the
// text names no key.
quint16 textToShortCut(const QString &text);

// True when the combination's key is itself Shift, Ctrl or Alt ("Shift",
// "Shift+Alt"): held, not pressed as a key.
bool modifiersOnly(quint16 shortCut);

constexpr int KeyEscape = 0x1B;
constexpr int KeyF1 = 0x70;
constexpr int KeyF24 = 0x87;

// True when the combination may be taken from every program as a
// system-wide hot key: a key held with Ctrl or Alt, or a function key.
// A plain letter, or one with Shift alone, would be taken from whatever
// the user types.
bool systemWide(quint16 shortCut);

// The X keysyms that stand for a virtual key; empty for an unknown key.
QList<quint32> keysyms(int virtualKey);

// The virtual key of a Qt key code, 0 for a key without one. Keys of the
// numeric pad carry Qt::KeypadModifier in qtKey (as
// QKeyCombination::toCombined() gives it); other modifier bits are ignored.
// A symbol typed with Shift gives the key it is on, as on a US keyboard.
int fromQtKey(int qtKey);

} // namespace VirtualKeys
