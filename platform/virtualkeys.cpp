/*
 * Converts the stored 16-bit key combinations to and from their text form, and maps virtual keys
 * to X keysyms and Qt key codes to virtual keys. One table, built on first use, holds the name and
 * keysyms of each virtual key. The text, keysym and system-wide functions all look keys up in it,
 * while fromQtKey uses its own arithmetic and table. The low byte picks the key and the high bits
 * the modifiers, so a key missing from the table gives empty text and is never system-wide.
 */
#include "platform/virtualkeys.h"

#include <QHash>
#include <Qt>

namespace VirtualKeys {
namespace {

// One table entry: the name used in the text form, and every keysym that stands for the key, such
// as both the left and the right Shift.
struct Key
{
    QString name;
    QList<quint32> keysyms;
};

// Virtual-key code -> name and X keysyms. Letters map to the lower-case
// keysym: the keyboard map lists it in the first column.
const QHash<int, Key> &keyTable()
{
    // Filled once, on the first call, by the lambda run at once; C++ makes the static's
    // initialisation happen only once, even across threads.
    static const QHash<int, Key> table = [] {
        QHash<int, Key> t;
        auto add = [&t](int vk, const char *name, std::initializer_list<quint32> syms) {
            t.insert(vk, Key{QString::fromLatin1(name), QList<quint32>(syms)});
        };
        add(0x08, "BkSp", {0xff08});
        add(0x09, "Tab", {0xff09});
        add(0x0D, "Enter", {0xff0d, 0xff8d});
        add(KeyShift, "Shift", {0xffe1, 0xffe2});
        add(KeyControl, "Ctrl", {0xffe3, 0xffe4});
        add(KeyAlt, "Alt", {0xffe9, 0xffea});
        add(0x13, "Pause", {0xff13});
        add(0x14, "Caps Lock", {0xffe5});
        add(0x1B, "Esc", {0xff1b});
        add(0x20, "Space", {0x20});
        add(0x21, "PgUp", {0xff55});
        add(0x22, "PgDn", {0xff56});
        add(0x23, "End", {0xff57});
        add(0x24, "Home", {0xff50});
        add(0x25, "Left", {0xff51});
        add(0x26, "Up", {0xff52});
        add(0x27, "Right", {0xff53});
        add(0x28, "Down", {0xff54});
        add(0x2D, "Ins", {0xff63});
        add(0x2E, "Del", {0xffff});
        // Digit keys are 0x30 to 0x39 and pad digits 0x60 to 0x69. For example, i = 7 gives 0x37
        // named "7" and 0x67 named "Num 7" with keysym 0xffb7.
        for (int i = 0; i <= 9; ++i) {
            t.insert(0x30 + i, Key{QString(QChar('0' + i)), {quint32('0' + i)}});
            t.insert(0x60 + i, Key{QStringLiteral("Num %1").arg(i), {quint32(0xffb0 + i)}});
        }
        // Letters run from 0x41 to 0x5A, named in upper case but mapped to the lower-case keysym.
        // For example, 0x50 is "P" with keysym 'p'.
        for (int i = 0; i < 26; ++i)
            t.insert(0x41 + i, Key{QString(QChar('A' + i)), {quint32('a' + i)}});
        add(0x6A, "Num *", {0xffaa});
        add(0x6B, "Num +", {0xffab});
        add(0x6D, "Num -", {0xffad});
        add(0x6E, "Num Del", {0xffae});
        add(0x6F, "Num /", {0xffaf});
        // F1 to F24 take 0x70 to 0x87, the range KeyF1 to KeyF24 that systemWide tests. For
        // example, i = 4 gives 0x74 named "F5".
        for (int i = 0; i < 24; ++i)
            t.insert(0x70 + i, Key{QStringLiteral("F%1").arg(i + 1), {quint32(0xffbe + i)}});
        add(0x90, "Num Lock", {0xff7f});
        add(0x91, "Scroll Lock", {0xff14});
        add(0xBA, ";", {0x3b});
        add(0xBB, "=", {0x3d});
        add(0xBC, ",", {0x2c});
        add(0xBD, "-", {0x2d});
        add(0xBE, ".", {0x2e});
        add(0xBF, "/", {0x2f});
        add(0xC0, "`", {0x60});
        add(0xDB, "[", {0x5b});
        add(0xDC, "\\", {0x5c});
        add(0xDD, "]", {0x5d});
        add(0xDE, "'", {0x27});
        return t;
    }();
    return table;
}

// The prefixes are shared by both directions, so text that shortCutToText writes is text that
// textToShortCut reads back.
const QString ctrlText = QStringLiteral("Ctrl+");
const QString shiftText = QStringLiteral("Shift+");
const QString altText = QStringLiteral("Alt+");

} // namespace

QString shortCutToText(quint16 shortCut)
{
    // Only the low byte is looked up, and an unknown key gives empty text whatever its modifier
    // bits. For example, 0x4050 finds 0x50 "P", adds the Ctrl bit and gives "Ctrl+P".
    const auto it = keyTable().constFind(shortCut & 0xFF);
    if (it == keyTable().constEnd())
        return QString();
    QString text;
    if (shortCut & CtrlFlag)
        text += ctrlText;
    if (shortCut & ShiftFlag)
        text += shiftText;
    if (shortCut & AltFlag)
        text += altText;
    return text + it->name;
}

quint16 textToShortCut(const QString &text)
{
    QStringView rest(text);
    quint16 modifiers = 0;
    // Passes repeat until one strips nothing, which lets modifiers come in any order.
    // "shift+ctrl+a" loses "Shift+" on the first pass and "Ctrl+" on the second, leaving "a",
    // which matches "A" and gives 0x41 | 0x2000 | 0x4000 = 0x6041.
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, flag] : {std::pair{ctrlText, CtrlFlag}, {shiftText, ShiftFlag}, {altText, AltFlag}}) {
            // A modifier is only taken when a key name follows it.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                rest = rest.mid(prefix.size());
                modifiers |= flag;
                found = true;
            }
        }
    }
    if (rest.isEmpty())
        return 0;
    // This is a linear search ignoring case, and the table's names are all distinct. "Ctrl+" alone
    // stays whole because of the size check, matches no name and gives 0.
    for (auto it = keyTable().constBegin(); it != keyTable().constEnd(); ++it) {
        if (rest.compare(it->name, Qt::CaseInsensitive) == 0)
            return quint16(it.key() | modifiers);
    }
    return 0;
}

bool modifiersOnly(quint16 shortCut)
{
    // Modifier flags are ignored, so "Shift+Alt" (0x2012) counts as modifiers only.
    const int key = shortCut & 0xFF;
    return key == KeyShift || key == KeyControl || key == KeyAlt;
}

bool systemWide(quint16 shortCut)
{
    const int key = shortCut & 0xFF;
    // For example, Ctrl+P (0x4050) and F5 (0x74) pass, while Shift+P (0x2050) and a bare P fail
    // the final test.
    if (key == 0 || modifiersOnly(shortCut) || !shortCutToText(shortCut).size())
        return false;
    return (shortCut & (CtrlFlag | AltFlag)) != 0 || (key >= KeyF1 && key <= KeyF24);
}

QList<quint32> keysyms(int virtualKey)
{
    // For a key not in the table, value() gives a default Key, whose keysym list is empty.
    return keyTable().value(virtualKey).keysyms;
}

int fromQtKey(int qtKey)
{
    // The modifier bits are stripped from the key, but qtKey keeps them for the keypad test below.
    const int key = qtKey & ~int(Qt::KeyboardModifierMask);
    // On the pad, digits and operators map to the pad's own codes. For example, Key_5 with
    // KeypadModifier gives 0x65, while a plain Key_5 gives 0x35.
    if (qtKey & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 0x60 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period:
        case Qt::Key_Comma: return 0x6E; // the pad's decimal key
        case Qt::Key_Slash: return 0x6F;
        default: break; // Enter and, with Num Lock off, the moving keys are the ordinary ones
        }
    }
    // Qt numbers letters, digits and F keys in order, so an offset is enough. For example, Key_C
    // gives 0x41 + 2 = 0x43.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 0x41 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x30 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    // The remaining keys are listed by hand, and value() gives 0 for a key not listed. For
    // example, Key_Exclam, typed as Shift+1, gives 0x31, and Key_Backtab, Qt's name for Shift+Tab,
    // gives Tab.
    static const QHash<int, int> table = {
        {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09}, {Qt::Key_Backtab, 0x09},
        {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},
        {Qt::Key_Shift, KeyShift}, {Qt::Key_Control, KeyControl}, {Qt::Key_Alt, KeyAlt},
        // X gives the Alt key its second level, Meta, while Shift is held.
        {Qt::Key_Meta, KeyAlt},
        {Qt::Key_Pause, 0x13}, {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B}, {Qt::Key_Space, 0x20},
        {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23}, {Qt::Key_Home, 0x24},
        {Qt::Key_Left, 0x25}, {Qt::Key_Up, 0x26}, {Qt::Key_Right, 0x27}, {Qt::Key_Down, 0x28},
        {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
        {Qt::Key_NumLock, 0x90}, {Qt::Key_ScrollLock, 0x91},
        // Qt names the symbol typed, which Shift changes; the key is the
        // same. The pairs are those of a US keyboard.
        {Qt::Key_ParenRight, 0x30}, {Qt::Key_Exclam, 0x31}, {Qt::Key_At, 0x32}, {Qt::Key_NumberSign, 0x33},
        {Qt::Key_Dollar, 0x34}, {Qt::Key_Percent, 0x35}, {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},
        {Qt::Key_Asterisk, 0x38}, {Qt::Key_ParenLeft, 0x39},
        {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA}, {Qt::Key_Equal, 0xBB}, {Qt::Key_Plus, 0xBB},
        {Qt::Key_Comma, 0xBC}, {Qt::Key_Less, 0xBC}, {Qt::Key_Minus, 0xBD}, {Qt::Key_Underscore, 0xBD},
        {Qt::Key_Period, 0xBE}, {Qt::Key_Greater, 0xBE}, {Qt::Key_Slash, 0xBF}, {Qt::Key_Question, 0xBF},
        {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC},
        {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_QuoteDbl, 0xDE},
    };
    return table.value(key);
}

} // namespace VirtualKeys
