/*
 * Checks which desktop windows the add-popup-rule dialog TfoAddPopup lists, and which rule titles
 * it stores. Each test builds windows in a FakeDesktopWindows, sets the browser flags on
 * Sucker->Popup and points the dialog at that desktop with SetDesktop before calling
 * RefreshWindows. It then compares the texts in ListBox1, or the titles stored in Sucker->Popup.
 * Modal runs go through answerNextDialog: its callback fills the dialog and accepts or rejects it
 * while HandleHotKey or AddPopupDialog is blocked in the dialog. Every test starts by creating a
 * UiControllerScope.
 */
#include "common/modalanswer.h"
#include "common/uiwindowsscope.h"
#include "core/services/popup.h"
#include "core/services/shortcuts.h"
#include "core/strings.h"
#include "common/fakedesktop.h"
#include "ui/forms/addpopup.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// One row of desktop setup, which fill turns into one window, or two when a container class is
// given.
struct ListedWindow
{
    QString container;  // class of a top-level container it sits in; empty: top-level
    QString className;
    QString title;
    // Copied into window.info.hasParent and kept apart from the real parent id that fill assigns,
    // so a top-level window can still report a parent.
    bool hasParent = false;
};

// Each letter switches one search on and its absence switches it off, so the empty string turns
// all three off and the order of the letters does not matter.
void setFlags(const QString &flags)
{
    Sucker->Popup->SetExplorer(flags.contains(QLatin1Char('E')));
    Sucker->Popup->SetNetscape(flags.contains(QLatin1Char('N')));
    Sucker->Popup->SetOpera(flags.contains(QLatin1Char('O')));
}

void fill(FakeDesktopWindows &desktop, const QList<ListedWindow> &windows)
{
    // Static so ids keep rising across every call in the process, including across data rows and
    // the second fill of one desktop, so a new window never reuses an id. It starts at 1 because 0
    // is used as "no parent". Example: a first call with one contained window adds frame 1 and
    // then window 2 with parent 1.
    static WindowId next = 1;
    for (const ListedWindow &w : windows) {
        WindowId parent = 0;
        // A non-empty container adds a frame of that class titled "Frame" first and makes it the
        // parent; no expected list contains that title.
        if (!w.container.isEmpty()) {
            parent = next++;
            FakeDesktopWindows::Window frame;
            frame.id = parent;
            frame.info.className = w.container;
            frame.info.title = QStringLiteral("Frame");
            desktop.addWindow(frame);
        }
        FakeDesktopWindows::Window window;
        window.id = next++;
        window.parent = parent;
        window.info.className = w.className;
        window.info.title = w.title;
        window.info.hasParent = w.hasParent;
        desktop.addWindow(window);
    }
}

// Item texts in list order, so each QCOMPARE against it checks the order as well as the contents.
QStringList listed(const TfoAddPopup &dialog)
{
    QStringList titles;
    for (int i = 0; i < dialog.ListBox1()->count(); ++i)
        titles.append(dialog.ListBox1()->item(i)->text());
    return titles;
}

// Sets the selection state of every item, so items not named are deselected. Names with no
// matching item are ignored, and every item whose text matches is selected.
void select(TfoAddPopup &dialog, const QStringList &titles)
{
    for (int i = 0; i < dialog.ListBox1()->count(); ++i) {
        QListWidgetItem *item = dialog.ListBox1()->item(i);
        item->setSelected(titles.contains(item->text()));
    }
}

} // namespace

// Registers the list type so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(QList<ListedWindow>)

class TestAddPopup : public QObject
{
    Q_OBJECT

private slots:
    // Which windows the dialog lists, by browser flags, class, title and
    // parent; AOL frames are searched whatever the flags.
    void windowList_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QList<ListedWindow>>("windows");
        QTest::addColumn<QStringList>("expected");

        // One window of each class. The last two sit inside containers, so each data row checks
        // that the same contained windows follow the E or N flag of their own class.
        const QList<ListedWindow> mix = {
            {{}, "IEFrame", "Explorer page", false},
            {{}, "MozillaWindowClass", "Mozilla page", false},
            {{}, "BrowserWindowMDI", "Opera page", false},
            {"_AOL_Static", "IEFrame", "AOL page", false},
            {"AOL Frame25", "MozillaWindowClass", "AOL mozilla", false},
        };
        // With no flags nothing is listed, contained windows included.
        QTest::newRow("every flag off") << "" << mix << QStringList();
        QTest::newRow("explorer") << "E" << mix << QStringList{"Explorer page", "AOL page"};
        QTest::newRow("netscape") << "N" << mix << QStringList{"Mozilla page", "AOL mozilla"};
        QTest::newRow("opera") << "O" << mix << QStringList{"Opera page"};

        QTest::newRow("OpWindow with a parent") << "O" << QList<ListedWindow>{{{}, "OpWindow", "Document", true}}
                                                << QStringList{"Document"};
        // The top-level window of this class without hasParent is left out, while the same class
        // placed inside a container of that class is listed.
        QTest::newRow("OpWindow alone is searched")
            << "O" << QList<ListedWindow>{{{}, "OpWindow", "Main", false}, {"OpWindow", "OpWindow", "Inside", false}}
            << QStringList{"Inside"};
        // hasParent alone does not list the window; the O search must also be on.
        QTest::newRow("OpWindow, opera off") << "EN" << QList<ListedWindow>{{{}, "OpWindow", "Document", true}}
                                             << QStringList();
        QTest::newRow("opera main window") << "O"
                                           << QList<ListedWindow>{{"Opera Main Window", "OUIWINDOW", "Tab", false}}
                                           << QStringList{"Tab"};
        // The contained page follows the E flag only; with N and O on it is not listed.
        QTest::newRow("avant frame, explorer")
            << "E" << QList<ListedWindow>{{"TfrmAvantBrowser", "TfrmPage", "Avant page", false}}
            << QStringList{"Avant page"};
        QTest::newRow("avant frame, explorer off")
            << "NO" << QList<ListedWindow>{{"TfrmAvantBrowser", "TfrmPage", "Avant page", false}} << QStringList();

        // A window of class "#32770" is listed under E only when its title contains the text used
        // in the next row.
        QTest::newRow("#32770 without NeoPlanet") << "E" << QList<ListedWindow>{{{}, "#32770", "Open file", false}}
                                                  << QStringList();
        QTest::newRow("#32770 with NeoPlanet") << "E"
                                               << QList<ListedWindow>{{{}, "#32770", "NeoPlanet - news", false}}
                                               << QStringList{"NeoPlanet - news"};
        // The first two windows share a class and differ only in title, so the title decides
        // between them; the third is listed by its class alone.
        QTest::newRow("netscape frames") << "N"
                                         << QList<ListedWindow>{{{}, "Afx:400000:b", "Netscape 4", false},
                                                                {{}, "Afx:400000:b", "Other tool", false},
                                                                {{}, "firefox", "Firefox here", false}}
                                         << QStringList{"Netscape 4", "Firefox here"};

        // Only exact titles are dropped: the empty title and the four fixed ones. The upper-case
        // copy stays, so the match is case-sensitive, and titles that merely contain "Window" stay
        // as well.
        QTest::newRow("title exclusions")
            << "E"
            << QList<ListedWindow>{{{}, "IEFrame", "", false},
                                   {{}, "IEFrame", "MTDBOpSink", false},
                                   {{}, "IEFrame", "world wide web", false},
                                   {{}, "IEFrame", "Microsoft Internet Explorer Window", false},
                                   {{}, "IEFrame", "Window cleaning", false},
                                   {{}, "IEFrame", "A Window in a Window", false},
                                   {{}, "IEFrame", "WORLD WIDE WEB", false}}
            << QStringList{"Window cleaning", "A Window in a Window", "WORLD WIDE WEB"};
    }
    void windowList()
    {
        QFETCH(QString, flags);
        QFETCH(QList<ListedWindow>, windows);
        QFETCH(QStringList, expected);
        UiControllerScope scope;
        FakeDesktopWindows desktop;
        fill(desktop, windows);
        setFlags(flags);
        TfoAddPopup dialog;
        dialog.SetDesktop(&desktop);
        dialog.RefreshWindows();
        QCOMPARE(listed(dialog), expected);
    }

    // The list follows the desktop while the dialog is open, keeps what the
    // user selected, and clicks copy titles into the edit.
    void refreshKeepsSelectionAndClicksCopy()
    {
        UiControllerScope scope;
        FakeDesktopWindows desktop;
        fill(desktop, {{{}, "IEFrame", "One", false}, {{}, "IEFrame", "Two", false}});
        setFlags(QStringLiteral("E"));
        TfoAddPopup dialog;
        // Title and the 2000 ms timer interval are set at construction, before any desktop is
        // attached.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Popup Rule"));
        QCOMPARE(dialog.RefreshTimer()->interval(), 2000);
        dialog.SetDesktop(&desktop);
        dialog.RefreshWindows();
        // The timer runs only while the dialog is shown: it is idle after a plain RefreshWindows
        // and starts on show.
        QVERIFY(!dialog.RefreshTimer()->isActive());
        dialog.show();
        QVERIFY(dialog.RefreshTimer()->isActive());

        select(dialog, {QStringLiteral("Two")});
        // The window is added after the dialog is open, so only a timer pass can bring it in.
        // QTRY_COMPARE keeps polling for up to its default 5 s, which covers one 2000 ms interval.
        fill(desktop, {{{}, "IEFrame", "Three", false}});
        QTRY_COMPARE(listed(dialog), QStringList({"One", "Two", "Three"}));
        // The selection made before the refresh survives the rebuilt list.
        QCOMPARE(dialog.selectedTitles(), QStringList{"Two"});

        // A single click copies the title into Edit1 and leaves the dialog open. A double click
        // copies it, accepts, hides the dialog and stops the timer.
        emit dialog.ListBox1()->itemClicked(dialog.ListBox1()->item(2));
        QCOMPARE(dialog.Edit1()->text(), QStringLiteral("Three"));
        QVERIFY(dialog.isVisible());
        emit dialog.ListBox1()->itemDoubleClicked(dialog.ListBox1()->item(0));
        QCOMPARE(dialog.Edit1()->text(), QStringLiteral("One"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.RefreshTimer()->isActive());
    }

    void helpKeyPlaysItsPage()
    {
        UiControllerScope scope;
        TfoAddPopup dialog;
        auto *help = dialog.findChild<QAction *>(QStringLiteral("actHelp"));
        QVERIFY(help);
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        // Registers a script for the page name, so that triggering the F1 action is recorded in
        // Played.
        scope.addHelpScript(QStringLiteral("Main_AddPopup"));
        help->trigger();
        QCOMPARE(scope.Ui->Played, QStringList{"Main_AddPopup"});
    }

    // The add-rule step of the hot key: the typed title, or the selected ones
    // when several are selected or nothing is typed, join the rules once,
    // letter case ignored.
    void addRuleStep_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("titles");
        // Stored rules before each row. The second differs only in case from the desktop window
        // "Big CASINO night", which drives the case-ignoring rows.
        const QStringList known = {QStringLiteral("*casino*"), QStringLiteral("Big casino night")};
        // One selected item does not override typed text, so "Cheap *" is added.
        QTest::newRow("one typed title") << "Cheap *" << QStringList{"Offer"} << known + QStringList{"Cheap *"};
        // With two items selected the typed text is ignored and both titles are appended in list
        // order.
        QTest::newRow("several selected") << "Cheap *" << QStringList{"Offer", "Prize"}
                                          << known + QStringList{"Offer", "Prize"};
        QTest::newRow("empty text") << "" << QStringList{"Prize"} << known + QStringList{"Prize"};
        // "Big CASINO night" matches the stored "Big casino night" with case ignored, so only
        // "Offer" is appended.
        QTest::newRow("known in other case") << "" << QStringList{"Big CASINO night", "Offer"}
                                             << known + QStringList{"Offer"};
        // Typed "*CASINO*" matches the stored "*casino*", so the list is unchanged.
        QTest::newRow("typed, known in other case") << "*CASINO*" << QStringList() << known;
    }
    void addRuleStep()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, titles);
        UiControllerScope scope;
        FakeDesktopWindows desktop;
        fill(desktop, {{{}, "IEFrame", "Offer", false},
                       {{}, "IEFrame", "Prize", false},
                       {{}, "IEFrame", "Big CASINO night", false}});
        setFlags(QStringLiteral("E"));
        Sucker->Popup->SetTitles({QStringLiteral("*casino*"), QStringLiteral("Big casino night")});
        // Proves the callback ran; if the hot key never opened the dialog, the later checks would
        // pass on untouched data.
        bool answered = false;
        answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<TfoAddPopup *>(d);
            QVERIFY(dialog);
            dialog->SetDesktop(&desktop);
            dialog->RefreshWindows();
            dialog->Edit1()->setText(typed);
            select(*dialog, selected);
            answered = true;
            dialog->accept();
        });
        // Opens the dialog modally; the callback above runs inside that modal run before this call
        // returns.
        Sucker->ShortCuts->HandleHotKey(TShortCuts::PopupAddId);
        QVERIFY(answered);
        QCOMPARE(Sucker->Popup->Titles(), titles);
        // A successful add shows no message, duplicates dropped silently included.
        QVERIFY(scope.Ui->Messages.isEmpty());
    }

    // A rule made only of "*" and blanks is refused, typed or listed, and
    // the dialog stays open with it.
    void wildcardOnlyRuleIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("typed *") << "*" << QStringList();
        QTest::newRow("typed blanks") << " * * " << QStringList();
        // The typed text is empty and the selection includes the window titled "*". The whole add
        // is refused, so "Offer" is not stored either, as the empty Titles check below shows.
        QTest::newRow("a window titled *") << "" << QStringList{"*", "Offer"};
    }
    void wildcardOnlyRuleIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, selected);
        UiControllerScope scope;
        FakeDesktopWindows desktop;
        fill(desktop, {{{}, "IEFrame", "*", false}, {{}, "IEFrame", "Offer", false}});
        setFlags(QStringLiteral("E"));
        bool stayed = false;
        answerNextDialog([&](QDialog *d) {
            auto *dialog = qobject_cast<TfoAddPopup *>(d);
            dialog->SetDesktop(&desktop);
            dialog->RefreshWindows();
            dialog->Edit1()->setText(typed);
            select(*dialog, selected);
            dialog->accept();
            // accept() is called while the dialog is still modal. A refused rule must leave it
            // visible with Edit1 unchanged, and reject() then ends the modal run so AddPopupDialog
            // can return.
            stayed = dialog->isVisible() && dialog->Edit1()->text() == typed;
            dialog->reject();
        });
        Sucker->AddPopupDialog();
        QVERIFY(stayed);
        // Exactly one message per refused attempt.
        QCOMPARE(scope.Ui->Messages, QStringList{Strings::PatternTooWide});
        QVERIFY(Sucker->Popup->Titles().isEmpty());
    }

    void cancelAddsNothing()
    {
        UiControllerScope scope;
        answerNextDialog([](QDialog *d) {
            // Text typed before reject() must not be stored; no desktop is attached because the
            // list does not matter here.
            qobject_cast<TfoAddPopup *>(d)->Edit1()->setText(QStringLiteral("Offer"));
            d->reject();
        });
        Sucker->AddPopupDialog();
        QVERIFY(Sucker->Popup->Titles().isEmpty());
    }
};

QTEST_MAIN(TestAddPopup)
#include "tst_addpopup.moc"
