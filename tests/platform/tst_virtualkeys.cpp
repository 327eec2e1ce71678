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
        QTest::newRow("Ctrl alone is its own key") << "Ctrl" << 17 << "Ctrl";
        QTest::newRow("Shift alone") << "Shift" << 16 << "Shift";
        QTest::newRow("three modifiers, any order") << "Ctrl+Shift+Alt+P" << 0xE050 << "Shift+Ctrl+Alt+P";
        QTest::newRow("Ins") << "Ctrl+Shift+Alt+Ins" << 0xE02D << "Shift+Ctrl+Alt+Ins";
        QTest::newRow("letter case ignored") << "ctrl+alt+del" << 0xC02E << "Ctrl+Alt+Del";
        QTest::newRow("function key") << "Alt+F12" << 0x807B << "Alt+F12";
        QTest::newRow("key named by a sign") << "Ctrl+-" << 0x40BD << "Ctrl+-";
        QTest::newRow("numeric pad") << "Shift+Num +" << 0x206B << "Shift+Num +";
        QTest::newRow("digit") << "Ctrl+7" << 0x4037 << "Ctrl+7";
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
        QCOMPARE(int(textToShortCut(text)), key);
        QCOMPARE(shortCutToText(quint16(key)), written);
        if (key)
            QCOMPARE(int(textToShortCut(written)), key);
    }

    // Every named key survives the trip through its text with each modifier set.
    void everyKeyRoundTrips()
    {
        int named = 0;
        for (int vk = 1; vk < 256; ++vk) {
            const QString name = shortCutToText(quint16(vk));
            if (name.isEmpty())
                continue;
            ++named;
            QVERIFY2(!keysyms(vk).isEmpty(), qPrintable(name));
            for (quint16 mods : {quint16(0), ShiftFlag, quint16(CtrlFlag | AltFlag), quint16(ShiftFlag | CtrlFlag | AltFlag)}) {
                const quint16 key = quint16(vk | mods);
                QCOMPARE(textToShortCut(shortCutToText(key)), key);
            }
        }
        QVERIFY(named > 90);
    }

    void keyWithoutNameHasNoText()
    {
        QCOMPARE(shortCutToText(0), QString());
        QCOMPARE(shortCutToText(0x4000 | 0xFF), QString());
        QVERIFY(keysyms(0).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVirtualKeys)
#include "tst_virtualkeys.moc"
