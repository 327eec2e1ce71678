/*
 * Checks the conversions between shortcut text as the settings store it, 16-bit key codes made of
 * a virtual key plus modifier bits, Qt key values and X keysyms. Table rows pin exact codes and
 * the normal spelling written back. Sweep cases walk every virtual key below 256 and whole ranges
 * of Qt keys, so that names, keysyms and conversions stay consistent with each other. No state is
 * shared between cases.
 */
#include "platform/virtualkeys.h"

#include <QTest>

using namespace VirtualKeys;

class TestVirtualKeys : public QObject
{
    Q_OBJECT

private slots:
    // Text as the settings hold it -> key -> text written back.
    void textToKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("written");
        // A modifier key given alone is stored as its plain virtual key, with no modifier bit
        // added.
        QTest::newRow("Ctrl alone is its own key") << "Ctrl" << 17 << "Ctrl";
        QTest::newRow("Shift alone") << "Shift" << 16 << "Shift";
        // By the rows, Shift adds 0x2000, Ctrl 0x4000 and Alt 0x8000, so Ctrl+Shift+Alt+P is 0x50
        // + 0xE000 = 0xE050; text is always written back as Ctrl, Shift, Alt in that order.
        QTest::newRow("three modifiers, written Ctrl first") << "Ctrl+Shift+Alt+P" << 0xE050 << "Ctrl+Shift+Alt+P";
        QTest::newRow("three modifiers, any order") << "Alt+Shift+Ctrl+P" << 0xE050 << "Ctrl+Shift+Alt+P";
        QTest::newRow("Ins") << "Ctrl+Shift+Alt+Ins" << 0xE02D << "Ctrl+Shift+Alt+Ins";
        QTest::newRow("Shift before Alt") << "Alt+Shift+F2" << 0xA071 << "Shift+Alt+F2";
        QTest::newRow("letter case ignored") << "ctrl+alt+del" << 0xC02E << "Ctrl+Alt+Del";
        QTest::newRow("function key") << "Alt+F12" << 0x807B << "Alt+F12";
        QTest::newRow("key named by a sign") << "Ctrl+-" << 0x40BD << "Ctrl+-";
        QTest::newRow("numeric pad") << "Shift+Num +" << 0x206B << "Shift+Num +";
        QTest::newRow("digit") << "Ctrl+7" << 0x4037 << "Ctrl+7";
        // Any unknown part, or a missing key after the last plus, makes the whole text give 0, and
        // 0 gives empty text.
        QTest::newRow("misspelt modifier") << "Ctrl+Shit+P" << 0 << "";
        QTest::newRow("modifier without key") << "Ctrl+" << 0 << "";
        QTest::newRow("empty") << "" << 0 << "";
        QTest::newRow("unknown name") << "Alt+Hyper" << 0 << "";
    }
    void textToKey()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, written);
        // Each row is checked both ways: the text must give the expected code, and that code must
        // give back the expected text.
        QCOMPARE(int(textToShortCut(text)), key);
        QCOMPARE(shortCutToText(quint16(key)), written);
        // Only a real key is parsed again from its written form, which must give the same code, so
        // normal spelling loses nothing.
        if (key)
            QCOMPARE(int(textToShortCut(written)), key);
    }

    // Every named key survives the trip through its text with each modifier set.
    void everyKeyRoundTrips()
    {
        int named = 0;
        // Codes that shortCutToText leaves unnamed are skipped; each named one must also have X
        // keysyms.
        for (int vk = 1; vk < 256; ++vk) {
            const QString name = shortCutToText(quint16(vk));
            if (name.isEmpty())
                continue;
            ++named;
            QVERIFY2(!keysyms(vk).isEmpty(), qPrintable(name));
            // The four sets cover no modifier, one, two and all three flags.
            for (quint16 mods : {quint16(0), ShiftFlag, quint16(CtrlFlag | AltFlag), quint16(ShiftFlag | CtrlFlag | AltFlag)}) {
                const quint16 key = quint16(vk | mods);
                QCOMPARE(textToShortCut(shortCutToText(key)), key);
            }
        }
        // The count stops the sweep from passing with an empty or almost empty name table.
        QVERIFY(named > 90);
    }

    void fromQtKey_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("virtualKey");
        QTest::newRow("letter") << int(Qt::Key_P) << 0x50;
        QTest::newRow("digit") << int(Qt::Key_7) << 0x37;
        // A shifted sign maps to the key it is typed on: '!' comes from the 1 key, code 0x31.
        QTest::newRow("digit typed with Shift") << int(Qt::Key_Exclam) << 0x31;
        QTest::newRow("sign typed with Shift") << int(Qt::Key_Underscore) << 0xBD;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0x70;
        QTest::newRow("F24") << int(Qt::Key_F24) << 0x87;
        QTest::newRow("Ins") << int(Qt::Key_Insert) << 0x2D;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << 0x09;
        QTest::newRow("Ctrl") << int(Qt::Key_Control) << 17;
        QTest::newRow("pad digit") << (Qt::Key_5 | Qt::KeypadModifier).toCombined() << 0x65;
        QTest::newRow("pad plus") << (Qt::Key_Plus | Qt::KeypadModifier).toCombined() << 0x6B;
        QTest::newRow("pad decimal") << (Qt::Key_Period | Qt::KeypadModifier).toCombined() << 0x6E;
        // With Num Lock off a pad key arrives as Home and gets the ordinary Home code, not a pad
        // code.
        QTest::newRow("pad Home, Num Lock off") << (Qt::Key_Home | Qt::KeypadModifier).toCombined() << 0x24;
        QTest::newRow("pad Enter") << (Qt::Key_Enter | Qt::KeypadModifier).toCombined() << 0x0D;
        QTest::newRow("other modifiers ignored") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Q).toCombined() << 0x51;
        // X gives the Alt key's second level, Meta, while Shift is held.
        QTest::newRow("Meta is the Alt key") << int(Qt::Key_Meta) << 0x12;
        // Keys without a virtual-key counterpart give 0.
        QTest::newRow("Super") << int(Qt::Key_Super_L) << 0;
        QTest::newRow("media key") << int(Qt::Key_VolumeUp) << 0;
        QTest::newRow("letter outside ASCII") << int(Qt::Key_Eacute) << 0;
    }
    void fromQtKey()
    {
        QFETCH(int, qtKey);
        QFETCH(int, virtualKey);
        QCOMPARE(VirtualKeys::fromQtKey(qtKey), virtualKey);
    }

    // Whatever Qt key gives a virtual key, the settings can name it.
    void qtKeysHaveNames()
    {
        QList<int> keys;
        // Printable ASCII keys and the special-key range are each tried with and without the
        // keypad flag.
        for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key)
            keys << key << (key | int(Qt::KeypadModifier));
        for (int key = Qt::Key_Escape; key <= Qt::Key_F35; ++key)
            keys << key << (key | int(Qt::KeypadModifier));
        int found = 0;
        for (int key : keys) {
            const int vk = VirtualKeys::fromQtKey(key);
            if (vk == 0)
                continue;
            ++found;
            // The failing Qt key is reported in hex.
            QVERIFY2(!shortCutToText(quint16(vk)).isEmpty(), qPrintable(QString::number(key, 16)));
        }
        QVERIFY(found > 100);
    }

    void keyWithoutNameHasNoText()
    {
        QCOMPARE(shortCutToText(0), QString());
        // Ctrl's bit on key 0xFF, which has no name, gives no text at all rather than a bare
        // modifier prefix.
        QCOMPARE(shortCutToText(0x4000 | 0xFF), QString());
        QVERIFY(keysyms(0).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVirtualKeys)
#include "tst_virtualkeys.moc"
