/*
 * Tests that the TZrHotkey box turns key presses into a combination text and a Shortcut code,
 * instead of typed characters. Table rows list key presses, and in the key-required tests also
 * releases. The slots replay them on a bare box and compare the text and code that result. Tests
 * that need focus to leave the box use HotkeyWindow. The key-required tests also check when a
 * combination made only of modifiers is refused: while keys are held, when focus leaves, and when
 * text was set beforehand.
 */
#include "ui/controls/zrhotkey.h"

#include "core/services/shortcuts.h"
#include "platform/virtualkeys.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Packs a key and its modifiers into one int, so a data row can hold a whole sequence as a
// QList<int>. The keyRequired test negates a value to mean a release.
int press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    return QKeyCombination(modifiers, key).toCombined();
}

// The box in a window beside a second field, so that focus can leave it.
struct HotkeyWindow
{
    QWidget window;
    // Both fields are children of the window, so they are deleted with it.
    TZrHotkey *box = new TZrHotkey(&window);
    QLineEdit *other = new QLineEdit(&window);

    HotkeyWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        // Showing and activating the window lets qWaitForWindowActive return and setFocus take
        // effect.
        window.show();
        window.activateWindow();
    }
};

} // namespace

class TestZrHotkey : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty()
    {
        // A new box shows no text and reports code 0.
        TZrHotkey box;
        QCOMPARE(box.text(), QString());
        QCOMPARE(int(box.Shortcut()), 0);
    }

    // Keys pressed one after the other (each with the modifiers held
    // then), on a box that showed "start".
    void presses_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shortcut");
        // A modifier pressed on its own is shown and given a code. The next row checks that the
        // code is the same 17 whether or not Qt also reports Ctrl as held.
        QTest::newRow("Ctrl alone") << "" << QList<int>{press(Qt::Key_Control)} << "Ctrl" << 17;
        QTest::newRow("Ctrl alone, reported as held")
            << "" << QList<int>{press(Qt::Key_Control, Qt::ControlModifier)} << "Ctrl" << 17;
        // The second press carries ShiftModifier, as a keyboard reports it, and the box names both
        // keys in the order Shift+Alt.
        QTest::newRow("Alt while Shift is held")
            << "" << QList<int>{press(Qt::Key_Shift), press(Qt::Key_Alt, Qt::ShiftModifier)} << "Shift+Alt" << 0x2012;
        // Under X the Alt key gives Meta while Shift is down.
        QTest::newRow("Alt as Meta while Shift is held")
            << "" << QList<int>{press(Qt::Key_Shift), press(Qt::Key_Meta, Qt::ShiftModifier)} << "Shift+Alt" << 0x2012;
        // Three modifiers arrive together with the letter, and the text lists them in the order
        // Ctrl, Shift, Alt.
        QTest::newRow("Ctrl+Shift+Alt+P")
            << "" << QList<int>{press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)}
            << "Ctrl+Shift+Alt+P" << 0xE050;
        QTest::newRow("Ctrl+Shift+Alt+Ins")
            << "" << QList<int>{press(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)}
            << "Ctrl+Shift+Alt+Ins" << 0xE02D;
        QTest::newRow("F12") << "" << QList<int>{press(Qt::Key_F12)} << "F12" << 0x7B;
        // KeypadModifier turns the digit into its keypad name, with a code different from the one
        // a plain digit would get.
        QTest::newRow("pad digit") << "" << QList<int>{press(Qt::Key_5, Qt::KeypadModifier)} << "Num 5" << 0x65;
        // Qt reports the shifted sign, but the box names the key underneath it.
        QTest::newRow("Shift+1 types a sign")
            << "" << QList<int>{press(Qt::Key_Exclam, Qt::ShiftModifier)} << "Shift+1" << 0x2031;
        // VolumeUp has no name, so the text stays. The code expected is that of "Alt+F4", which
        // was only set as text, so Shortcut follows the shown text.
        QTest::newRow("unknown key keeps the text") << "Alt+F4" << QList<int>{press(Qt::Key_VolumeUp)} << "Alt+F4" << 0x8073;
        // Only the last combination survives: the earlier F12 text is replaced.
        QTest::newRow("a second press replaces the text")
            << "" << QList<int>{press(Qt::Key_F12), press(Qt::Key_P, Qt::ControlModifier)} << "Ctrl+P" << 0x4050;
        // Escape ends the editing: the window has it, the box keeps its text.
        QTest::newRow("Esc goes to the window") << "F1" << QList<int>{press(Qt::Key_Escape)} << "F1" << 0x70;
    }
    // Each packed entry is unpacked and pressed in turn. QTEST then compares the result against
    // the row's "text" and "shortcut" columns.
    void presses()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, keys);
        TZrHotkey box;
        box.setText(start);
        for (int combined : keys) {
            const QKeyCombination key = QKeyCombination::fromCombined(combined);
            QTest::keyPress(&box, key.key(), key.keyboardModifiers());
        }
        QTEST(box.text(), "text");
        QTEST(int(box.Shortcut()), "shortcut");
    }

    // A box for a system-wide hot key: modifiers alone show while held and
    // go when let go, leaving the combination the box had; a key with them
    // is taken. Steps are presses, or releases when negative.
    void keyRequired_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shortcut");
        // Shift on its own, then Alt as X reports it while Shift is down (Key_Meta with
        // ShiftModifier).
        const int shift = press(Qt::Key_Shift);
        const int altAfterShift = press(Qt::Key_Meta, Qt::ShiftModifier);
        // While held, the modifiers are shown, but Shortcut keeps the stored code 0xE050. Only the
        // text changes.
        QTest::newRow("Shift then Alt, held") << "Ctrl+Shift+Alt+P" << QList<int>{shift, altAfterShift}
                                              << "Shift+Alt" << 0xE050;
        // Releasing both keys brings back the text the box had before.
        QTest::newRow("Shift then Alt, let go")
            << "Ctrl+Shift+Alt+P" << QList<int>{shift, altAfterShift, -altAfterShift, -shift} << "Ctrl+Shift+Alt+P"
            << 0xE050;
        // Releasing one of the two held modifiers is enough to restore the old F9.
        QTest::newRow("one modifier let go of two")
            << "F9" << QList<int>{press(Qt::Key_Control), press(Qt::Key_Shift, Qt::ControlModifier), -shift} << "F9"
            << 0x78;
        // Once a non-modifier key is pressed with them, the combination is taken, and the releases
        // afterwards do not undo it.
        QTest::newRow("modifiers, then a key")
            << "F9"
            << QList<int>{press(Qt::Key_Control), press(Qt::Key_Alt, Qt::ControlModifier),
                          press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier), -press(Qt::Key_T),
                          -press(Qt::Key_Alt), -press(Qt::Key_Control)}
            << "Ctrl+Alt+T" << 0xC054;
        // With nothing stored, letting go of the modifier leaves the box empty and the code 0.
        QTest::newRow("Ctrl alone on an empty box") << "" << QList<int>{press(Qt::Key_Control), -press(Qt::Key_Control)}
                                                    << "" << 0;
        // Taken from every program, a plain key would be lost to typing.
        QTest::newRow("a plain letter is no hot key") << "F9" << QList<int>{press(Qt::Key_Q)} << "F9" << 0x78;
        QTest::newRow("a letter with Shift alone neither")
            << "F9" << QList<int>{press(Qt::Key_Q, Qt::ShiftModifier)} << "F9" << 0x78;
        // A function key needs no modifier to be accepted.
        QTest::newRow("a function key alone is one") << "F9" << QList<int>{press(Qt::Key_F5)} << "F5" << 0x74;
        QTest::newRow("a letter with Alt is one") << "F9" << QList<int>{press(Qt::Key_Q, Qt::AltModifier)} << "Alt+Q"
                                                 << 0x8051;
    }
    // The mode is turned on before the start code is set, so that code already goes through the
    // key-required rules. A negative step is a release of the combination its absolute value
    // packs.
    void keyRequired()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, steps);
        TZrHotkey box;
        box.SetKeyRequired(true);
        box.SetShortcut(VirtualKeys::textToShortCut(start));
        for (int step : steps) {
            const QKeyCombination key = QKeyCombination::fromCombined(step < 0 ? -step : step);
            if (step < 0)
                QTest::keyRelease(&box, key.key(), key.keyboardModifiers());
            else
                QTest::keyPress(&box, key.key(), key.keyboardModifiers());
        }
        QTEST(box.text(), "text");
        QTEST(int(box.Shortcut()), "shortcut");
    }

    // Modifiers alone are refused however they reach such a box: set by
    // the program, left in it when the focus goes, or there before.
    void keyRequiredRefusesModifiersAlone()
    {
        HotkeyWindow shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        TZrHotkey *box = shown.box;
        // The code is set while the mode is still off. Turning the mode on then clears this
        // Shift+Alt (see the Shift+Alt row in presses_data).
        box->SetShortcut(0x2012);
        box->SetKeyRequired(true);
        QCOMPARE(box->text(), QString());
        // A code set by the program after the mode is on is refused as well, and Shortcut reads
        // back 0.
        box->SetShortcut(0x10);
        QCOMPARE(box->text(), QString());
        QCOMPARE(int(box->Shortcut()), 0);

        box->SetShortcut(0xE050);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // Ctrl held alone shows at once, but leaving the box drops it and restores the stored
        // combination.
        QTest::keyPress(box, Qt::Key_Control);
        QCOMPARE(box->text(), QStringLiteral("Ctrl"));
        shown.other->setFocus();
        QTRY_VERIFY(shown.other->hasFocus());
        QCOMPARE(box->text(), QStringLiteral("Ctrl+Shift+Alt+P"));

        // Lowercase text set by the program is only checked at focus-out. It becomes Shift+Alt,
        // which has no key, so the box empties.
        box->setText(QStringLiteral("shift+alt"));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        shown.other->setFocus();
        QTRY_VERIFY(shown.other->hasFocus());
        QCOMPARE(box->text(), QString());
    }

    void nothingIsTyped()
    {
        TZrHotkey box;
        // Each click replaces the text with the key's name, so only the last key, "C", remains.
        QTest::keyClicks(&box, QStringLiteral("abc"));
        QCOMPARE(box.text(), QStringLiteral("C"));

        // A committed input-method string is ignored, so text cannot enter the box that way
        // either.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("xyz"));
        QApplication::sendEvent(&box, &composed);
        QCOMPARE(box.text(), QStringLiteral("C"));
    }

    void shortcutProperty()
    {
        TZrHotkey box;
        // Setting the code fills in its text, and the same value can be read through the
        // "Shortcut" meta-object property.
        box.SetShortcut(0xC02E);
        QCOMPARE(box.text(), QStringLiteral("Ctrl+Alt+Del"));
        QCOMPARE(box.property("Shortcut").toInt(), 0xC02E);
        // Code 0 clears both the text and the code.
        box.SetShortcut(0);
        QCOMPARE(box.text(), QString());
        QCOMPARE(int(box.Shortcut()), 0);
        // A key code without a name is no combination.
        box.SetShortcut(0x40FF);
        QCOMPARE(box.text(), QString());
    }

    // Text set while the box has focus is kept as is until focus leaves. Then it is rewritten in
    // canonical form, or cleared when it does not parse.
    void focusOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("other letter case") << "ctrl+shift+alt+p" << "Ctrl+Shift+Alt+P";
        // The spaces make the text unparsable, so the box clears it rather than trimming it.
        QTest::newRow("blanks name no key") << " Ctrl + P" << "";
        // Modifiers typed out of order come back in the order Ctrl, Shift, Alt.
        QTest::newRow("other modifier order") << "Shift+Ctrl+Alt+P" << "Ctrl+Shift+Alt+P";
        QTest::newRow("nonsense") << "nonsense" << "";
        QTest::newRow("misspelt modifier") << "Ctrl+Shit+P" << "";
        QTest::newRow("already canonical") << "Shift+Alt" << "Shift+Alt";
    }
    void focusOut()
    {
        QFETCH(QString, text);
        HotkeyWindow shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.box->setFocus();
        QTRY_VERIFY(shown.box->hasFocus());
        // As pasted or set by the program: left alone while the box has the focus.
        shown.box->setText(text);
        QCOMPARE(shown.box->text(), text);
        // Tab moves focus to the line edit, which triggers the rewrite.
        QTest::keyClick(shown.box, Qt::Key_Tab);
        QTRY_VERIFY(shown.other->hasFocus());
        QTEST(shown.box->text(), "canonical");
    }

    // Each default key text in TShortCuts must survive the trip text to code to box text, and be
    // unchanged by a focus-out.
    void storedDefaultsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Popups") << TShortCuts::DefaultPopupsKey;
        QTest::newRow("Banners") << TShortCuts::DefaultBannersKey;
        QTest::newRow("PopupAdd") << TShortCuts::DefaultPopupAddKey;
        QTest::newRow("DownAdd") << TShortCuts::DefaultDownAddKey;
        QTest::newRow("PopupDirect") << TShortCuts::DefaultPopupDirectKey;
    }
    void storedDefaultsRoundTrip()
    {
        QFETCH(QString, text);
        HotkeyWindow shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        const quint16 key = VirtualKeys::textToShortCut(text);
        // A code of 0 would mean the default text does not parse.
        QVERIFY(key != 0);
        shown.box->SetShortcut(key);
        QCOMPARE(shown.box->text(), text);
        shown.box->setFocus();
        QTRY_VERIFY(shown.box->hasFocus());
        shown.other->setFocus();
        QTRY_VERIFY(shown.other->hasFocus());
        QCOMPARE(shown.box->text(), text);
        // The code read back must equal the parsed one, not just give the same text.
        QCOMPARE(shown.box->Shortcut(), key);
    }
};

QTEST_MAIN(TestZrHotkey)
#include "tst_zrhotkey.moc"
