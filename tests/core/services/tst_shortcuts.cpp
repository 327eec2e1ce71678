/*
 * Qt Test cases for TShortCuts, driven through a FakeHotKeys registry and a FakeKeyboardState, so
 * no real system hot key or keyboard is involved. A TShortCuts takes the registry and the keyboard
 * state at construction, and either may be null. LoadFromXml reads a Shortcuts element, or the
 * defaults when given null. Registration then follows each hot key's active flag and key: only an
 * active hot key whose key has more than modifiers gets registered. Setters re-register at once,
 * SaveToXml writes its children in a fixed order, HandleHotKey maps ids to the callbacks in
 * TShortCutActions, and destruction unregisters everything.
 */
#include "core/services/shortcuts.h"
#include "base/xmldocument.h"
#include "common/fakedesktop.h"
#include "platform/virtualkeys.h"

#include <QTest>

namespace {
// The modifier mask FakeHotKeys records for a shortcut holding Ctrl, Shift and Alt, which is the
// form of the default PopupAdd and DownAdd keys.
constexpr int AllModifiers = GlobalHotKeys::ModAlt | GlobalHotKeys::ModControl | GlobalHotKeys::ModShift;
}

class TestShortCuts : public QObject
{
    Q_OBJECT

private slots:
    // With a null element, LoadFromXml still succeeds and applies the defaults. Popups and Banners
    // are plain keys, not hot keys, so only the three hot keys register.
    void defaultsWithoutElement()
    {
        FakeHotKeys hotKeys;
        TShortCuts shortCuts(&hotKeys, nullptr);
        QVERIFY(shortCuts.LoadFromXml(nullptr));

        QVERIFY(shortCuts.PopupsActive());
        // 17 is the default for both Popups and Banners, the same value the modifiersDown rows use
        // for Ctrl.
        QCOMPARE(shortCuts.PopupsKey(), quint16(17));
        QVERIFY(shortCuts.BannersActive());
        QCOMPARE(shortCuts.BannersKey(), quint16(17));
        const auto registered = hotKeys.registered();
        QCOMPARE(registered.size(), 3);
        QCOMPARE(registered.value(TShortCuts::PopupAddId).virtualKey, int('P'));
        QCOMPARE(registered.value(TShortCuts::PopupAddId).modifiers, AllModifiers);
        QCOMPARE(registered.value(TShortCuts::DownAddId).virtualKey, 0x2D);
        QCOMPARE(registered.value(TShortCuts::DownAddId).modifiers, AllModifiers);
        // The registered virtual key is the low byte of the stored shortcut. The default's exact
        // value is not pinned here, only that it is non-zero.
        QCOMPARE(registered.value(TShortCuts::PopupDirectId).virtualKey,
                 shortCuts.PopupDirectKey() & 0xFF);
        QVERIFY(shortCuts.PopupDirectKey() != 0);
    }

    // Element names match without regard to case ("banners"), a missing Active keeps the default,
    // and the unknown token "Shit" makes the whole PopupAdd value unreadable.
    void loadsStoredValues()
    {
        XmlDocument doc;
        QVERIFY(doc.loadFromData("<Shortcuts>"
                                 "<Popups Active=\"0\" Value=\"Shift\"/>"
                                 "<banners Value=\"Alt\"/>"
                                 "<PopupAdd Active=\"-1\" Value=\"Ctrl+Shit+P\"/>"
                                 "<DownAdd Active=\"0\" Value=\"Ctrl+F5\"/>"
                                 "<PopupDirect Active=\"-1\"/>"
                                 "</Shortcuts>"));
        FakeHotKeys hotKeys;
        TShortCuts shortCuts(&hotKeys, nullptr);
        shortCuts.LoadFromXml(doc.root());

        QVERIFY(!shortCuts.PopupsActive());
        QCOMPARE(shortCuts.PopupsKey(), quint16(16));
        QVERIFY(shortCuts.BannersActive()); // no "Active": the default
        QCOMPARE(shortCuts.BannersKey(), quint16(18));
        // An unreadable value is no key, and no key registers nothing.
        QVERIFY(shortCuts.PopupAddActive());
        QCOMPARE(shortCuts.PopupAddKey(), quint16(0));
        QVERIFY(!hotKeys.registered().contains(TShortCuts::PopupAddId));
        QVERIFY(!shortCuts.DownAddActive());
        // DownAdd still parses to a key, but it is inactive, so it is not registered.
        QCOMPARE(shortCuts.DownAddKey(), quint16(0x4074));
        QVERIFY(!hotKeys.registered().contains(TShortCuts::DownAddId));
        // No "Value": the default text.
        QCOMPARE(shortCuts.PopupDirectKey(), VirtualKeys::textToShortCut(TShortCuts::DefaultPopupDirectKey));
        // Active, with the default key text, so it registers.
        QVERIFY(hotKeys.registered().contains(TShortCuts::PopupDirectId));
    }

    // Registration needs both the flag and a key. Changing the key of an inactive hot key
    // registers nothing, and turning the hot key on afterwards registers the key that was set
    // while it was off.
    void keyChangeFollowsTheFlag()
    {
        FakeHotKeys hotKeys;
        TShortCuts shortCuts(&hotKeys, nullptr);
        shortCuts.LoadFromXml(nullptr);
        shortCuts.SetDownAddActive(false);
        QVERIFY(!hotKeys.registered().contains(TShortCuts::DownAddId));

        shortCuts.SetDownAddKey(VirtualKeys::textToShortCut(QStringLiteral("Shift+F9")));
        QVERIFY(!hotKeys.registered().contains(TShortCuts::DownAddId));
        shortCuts.SetDownAddActive(true);
        // Shift+F9 registers with only the Shift bit, and the low byte of the shortcut as the key.
        QCOMPARE(hotKeys.registered().value(TShortCuts::DownAddId).virtualKey, 0x78);
        QCOMPARE(hotKeys.registered().value(TShortCuts::DownAddId).modifiers, int(GlobalHotKeys::ModShift));

        // A new key on an active hot key replaces the old registration.
        shortCuts.SetPopupAddKey(VirtualKeys::textToShortCut(QStringLiteral("Alt+Q")));
        QCOMPARE(hotKeys.registered().value(TShortCuts::PopupAddId).virtualKey, int('Q'));
        QCOMPARE(hotKeys.registered().value(TShortCuts::PopupAddId).modifiers, int(GlobalHotKeys::ModAlt));
    }

    // Modifiers alone make no system-wide hot key, however they were stored:
    // grabbed, Shift would take every capital letter from every program.
    void modifiersAloneAreNoHotKey_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("registered");
        QTest::newRow("Shift") << "Shift" << false;
        QTest::newRow("Shift+Alt") << "Shift+Alt" << false;
        // Stored in a different order from the row name, so the result must not depend on the
        // order of the modifiers.
        QTest::newRow("Ctrl+Shift+Alt") << "Ctrl+Alt+Shift" << false;
        QTest::newRow("a key with them") << "Shift+Alt+K" << true;
    }
    // Each row stores the same value for all three hot keys. Modifiers alone still load as a
    // non-zero key, so the refusal happens at registration, not in parsing.
    void modifiersAloneAreNoHotKey()
    {
        QFETCH(QString, value);
        XmlDocument doc;
        QVERIFY(doc.loadFromData("<Shortcuts/>"));
        for (const char *name : {"PopupAdd", "DownAdd", "PopupDirect"})
            doc.root()->addChild(QLatin1String(name))->setAttribute(QStringLiteral("Value"), value);
        FakeHotKeys hotKeys;
        TShortCuts shortCuts(&hotKeys, nullptr);
        shortCuts.LoadFromXml(doc.root());
        QVERIFY(shortCuts.PopupAddKey() != 0);
        QTEST(hotKeys.registered().contains(TShortCuts::PopupAddId), "registered");
        QTEST(hotKeys.registered().contains(TShortCuts::DownAddId), "registered");
        QTEST(hotKeys.registered().contains(TShortCuts::PopupDirectId), "registered");
        // Set from the Hotkeys page, the same.
        shortCuts.SetDownAddKey(VirtualKeys::textToShortCut(QStringLiteral("Ctrl")));
        QVERIFY(!hotKeys.registered().contains(TShortCuts::DownAddId));
    }

    // In these rows key 17 stands for Ctrl and 33 (17 + 16) for Ctrl plus Shift. ModifiersDown
    // needs the held modifiers to match the key's modifiers exactly: an extra Shift fails, a held
    // letter is ignored, and key 0 never counts as down.
    void modifiersDown_data()
    {
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Ctrl alone") << QList<int>{17} << 17 << true;
        QTest::newRow("Ctrl and Shift against Ctrl") << QList<int>{17, 16} << 17 << false;
        QTest::newRow("Ctrl and Shift make 33") << QList<int>{17, 16} << 33 << true;
        QTest::newRow("nothing held") << QList<int>{} << 17 << false;
        QTest::newRow("a letter does not count") << QList<int>{17, 'P'} << 17 << true;
        QTest::newRow("no key is never held") << QList<int>{} << 0 << false;
    }
    void modifiersDown()
    {
        QFETCH(QList<int>, held);
        QFETCH(int, key);
        QFETCH(bool, expected);
        FakeKeyboardState keyboard;
        keyboard.setKeysDown(QSet<int>(held.begin(), held.end()));
        // No hot-key registry is given, because ModifiersDown only reads the keyboard state.
        TShortCuts shortCuts(nullptr, &keyboard);
        QCOMPARE(shortCuts.ModifiersDown(quint16(key)), expected);
    }

    // With no registry and no keyboard, saving and loading run without any registration. SaveToXml
    // renames the given element to Shortcuts and writes five children, each with exactly Active
    // and then Value.
    void savesInOrderAndReadsBack()
    {
        TShortCuts shortCuts(nullptr, nullptr);
        shortCuts.LoadFromXml(nullptr);
        shortCuts.SetBannersActive(false);
        // Key 0 must save as an empty Value.
        shortCuts.SetPopupDirectKey(0);

        XmlDocument doc(QStringLiteral("Options"));
        XmlElement *element = doc.root()->addChild(QStringLiteral("X"));
        shortCuts.SaveToXml(element);
        QCOMPARE(element->name(), QStringLiteral("Shortcuts"));
        QStringList names;
        for (const XmlElement *child : element->children()) {
            names << child->name();
            QCOMPARE(child->attributes().size(), 2);
            QCOMPARE(child->attributes().at(0).first, QStringLiteral("Active"));
            QCOMPARE(child->attributes().at(1).first, QStringLiteral("Value"));
        }
        QCOMPARE(names, QStringList({"Popups", "Banners", "PopupAdd", "DownAdd", "PopupDirect"}));
        QCOMPARE(element->child(QStringLiteral("Banners"))->attribute(QStringLiteral("Active")), QStringLiteral("0"));
        // The default PopupAdd key writes its modifiers as Ctrl+Shift+Alt, then the letter.
        QCOMPARE(element->child(QStringLiteral("PopupAdd"))->attribute(QStringLiteral("Value")),
                 QStringLiteral("Ctrl+Shift+Alt+P"));
        QCOMPARE(element->child(QStringLiteral("PopupDirect"))->attribute(QStringLiteral("Value")), QString());

        XmlDocument back;
        // The document is round-tripped through text, so the load sees only what saveToData
        // produced.
        QVERIFY(back.loadFromData(doc.saveToData()));
        TShortCuts loaded(nullptr, nullptr);
        loaded.LoadFromXml(back.root()->child(QStringLiteral("Shortcuts")));
        QVERIFY(!loaded.BannersActive());
        QCOMPARE(loaded.PopupAddKey(), shortCuts.PopupAddKey());
        QCOMPARE(loaded.DownAddKey(), shortCuts.DownAddKey());
        // Popups was never changed, so its default of 17 comes back.
        QCOMPARE(loaded.PopupsKey(), quint16(17));
        // Saved empty, read as empty: no key, not the default.
        QCOMPARE(loaded.PopupDirectKey(), quint16(0));
    }

    // No LoadFromXml call is needed, since the fake presses ids directly. Pressed as 3, 1, 2, 0,
    // 4, the result title, popup, quick shows that id 1 runs AddForegroundTitle, 2 runs
    // AddPopupDialog, 0 runs QuickDownload, and 3 and 4 run nothing.
    void hotKeysRunTheirActions()
    {
        QStringList ran;
        TShortCutActions actions;
        actions.AddPopupDialog = [&] { ran << "popup"; };
        actions.QuickDownload = [&] { ran << "quick"; };
        actions.AddForegroundTitle = [&] { ran << "title"; };
        FakeHotKeys hotKeys;
        TShortCuts shortCuts(&hotKeys, nullptr, actions);
        // The fake calls this handler on each press, and it forwards the id to HandleHotKey.
        hotKeys.setHandler([&](int id) { shortCuts.HandleHotKey(id); });
        for (int id : {3, 1, 2, 0, 4})
            hotKeys.press(id);
        QCOMPARE(ran, QStringList({"title", "popup", "quick"}));
    }

    // Leaving the inner scope destroys TShortCuts, which must unregister all three hot keys from
    // the registry that outlives it.
    void destructionReleasesHotKeys()
    {
        FakeHotKeys hotKeys;
        {
            TShortCuts shortCuts(&hotKeys, nullptr);
            shortCuts.LoadFromXml(nullptr);
            QCOMPARE(hotKeys.registered().size(), 3);
        }
        QVERIFY(hotKeys.registered().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestShortCuts)
#include "tst_shortcuts.moc"
