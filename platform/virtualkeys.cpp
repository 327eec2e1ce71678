#include "platform/virtualkeys.h"

#include <QHash>

namespace VirtualKeys {
namespace {

struct Key
{
    QString name;
    QList<quint32> keysyms;
};

// Virtual-key code -> name and X keysyms. Letters map to the lower-case
// keysym: the keyboard map lists it in the first column.
const QHash<int, Key> &keyTable()
{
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
        for (int i = 0; i <= 9; ++i) {
            t.insert(0x30 + i, Key{QString(QChar('0' + i)), {quint32('0' + i)}});
            t.insert(0x60 + i, Key{QStringLiteral("Num %1").arg(i), {quint32(0xffb0 + i)}});
        }
        for (int i = 0; i < 26; ++i)
            t.insert(0x41 + i, Key{QString(QChar('A' + i)), {quint32('a' + i)}});
        add(0x6A, "Num *", {0xffaa});
        add(0x6B, "Num +", {0xffab});
        add(0x6D, "Num -", {0xffad});
        add(0x6E, "Num Del", {0xffae});
        add(0x6F, "Num /", {0xffaf});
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

const QString shiftText = QStringLiteral("Shift+");
const QString ctrlText = QStringLiteral("Ctrl+");
const QString altText = QStringLiteral("Alt+");

} // namespace

QString shortCutToText(quint16 shortCut)
{
    const auto it = keyTable().constFind(shortCut & 0xFF);
    if (it == keyTable().constEnd())
        return QString();
    QString text;
    if (shortCut & ShiftFlag)
        text += shiftText;
    if (shortCut & CtrlFlag)
        text += ctrlText;
    if (shortCut & AltFlag)
        text += altText;
    return text + it->name;
}

quint16 textToShortCut(const QString &text)
{
    QStringView rest(text);
    quint16 modifiers = 0;
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, flag] : {std::pair{shiftText, ShiftFlag}, {ctrlText, CtrlFlag}, {altText, AltFlag}}) {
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
    for (auto it = keyTable().constBegin(); it != keyTable().constEnd(); ++it) {
        if (rest.compare(it->name, Qt::CaseInsensitive) == 0)
            return quint16(it.key() | modifiers);
    }
    return 0;
}

QList<quint32> keysyms(int virtualKey)
{
    return keyTable().value(virtualKey).keysyms;
}

} // namespace VirtualKeys
