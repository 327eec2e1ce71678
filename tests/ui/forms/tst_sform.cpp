/*
 * Checks the shared list of open windows that TSForm windows join and leave, and the Windows menu
 * built from it. A form joins the list once shown, or once its deferred creation step runs, and
 * leaves it when destroyed. fillWindowsMenu reads the list into a menu: the first action is a
 * placeholder, and each later action stores a list index that brings its window back. With a
 * controller present, opening and closing are written to its log; without one, forms are still
 * listed. cleanup asserts the list is empty after each test, so every test must destroy every
 * window it opened.
 */
#include "common/controllerscope.h"
#include "contract/pluginform.h"
#include "core/options.h"
#include "core/sivano.h"
#include "core/strings.h"
#include "ui/chooser.h"
#include "ui/forms/addurls.h"
#include "ui/forms/maxdownloads.h"
#include "ui/forms/openforms.h"
#include "ui/forms/sform.h"
#include "ui/forms/windowsmenu.h"
#include "ui/uiwindowservices.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A minimal concrete form; its class name is what ClassName and the log report.
class TfoSample : public TSForm
{
    Q_OBJECT

public:
    using TSForm::TSForm;
};

// Named as the floating drop target, which the list never takes.
class TfoDropTarget : public TSForm
{
    Q_OBJECT

public:
    using TSForm::TSForm;
};

// Builds an unshown sample form with a caption and tag; a tag of 1 marks a window the Windows menu
// must skip.
std::unique_ptr<TfoSample> sample(const QString &caption, int tag = 0)
{
    auto form = std::make_unique<TfoSample>();
    form->setWindowTitle(caption);
    form->SetTag(tag);
    return form;
}

// The window entries of a filled menu: caption and stored index.
QList<QPair<QString, int>> entries(QMenu &menu)
{
    QList<QPair<QString, int>> result;
    const QList<QAction *> actions = menu.actions();
    // Starts at 1 because action 0 is the placeholder that fillWindowsMenu keeps at the top.
    for (qsizetype i = 1; i < actions.size(); ++i)
        result.append({actions.at(i)->text(), actions.at(i)->data().toInt()});
    return result;
}

// Position of form in the open-window list found by a linear scan, or -1 when it is not listed.
int listed(const QWidget *form)
{
    for (int i = 0; i < OpenForms().count(); ++i) {
        if (OpenForms().item(i) == form)
            return i;
    }
    return -1;
}

} // namespace

class TestSForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test: a window a test leaves alive would stay listed and fail here.
    void cleanup() { QCOMPARE(OpenForms().count(), 0); }

    void openingAndClosingAreLoggedWithTheClassName_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("shown");
        QTest::newRow("detail log, shown") << true << true;
        QTest::newRow("detail log, never shown") << true << false;
        QTest::newRow("no detail log") << false << true;
    }
    void openingAndClosingAreLoggedWithTheClassName()
    {
        QFETCH(bool, detail);
        QFETCH(bool, shown);
        ControllerScope controller;
        controller->Options->SetBool(optUseLog, true);
        controller->Options->SetBool(optDetailLog, detail);
        {
            TfoSample form;
            if (shown)
                form.show();
            else
                QCoreApplication::processEvents();  // the deferred creation step
            QCOMPARE(form.ClassName(), QStringLiteral("TfoSample"));
            QCOMPARE(listed(&form), 0);
        }
        const QString log = controller.log();
        const qsizetype opened = log.indexOf(QStringLiteral("] Opened Form TfoSample\n"));
        const qsizetype closed = log.indexOf(QStringLiteral("] Closed Form TfoSample\n"));
        if (detail) {
            QVERIFY2(opened >= 0 && closed > opened, qPrintable(log));
            // Exactly two mentions, one open line and one close line, so neither is logged twice.
            QCOMPARE(log.count(QStringLiteral("Form TfoSample")), 2);
        } else {
            QVERIFY2(!log.contains(QStringLiteral("Form TfoSample")), qPrintable(log));
        }
    }

    void windowsWithoutControllerAreListedAndLogNothing()
    {
        // Sucker is null here, so no controller exists; listing must not depend on it.
        QVERIFY(!Sucker);
        auto form = sample(QStringLiteral("Early"));
        form->show();
        QCOMPARE(listed(form.get()), 0);
        form.reset();
        QCOMPARE(OpenForms().count(), 0);
    }

    void dropTargetIsNeverListed()
    {
        auto before = sample(QStringLiteral("Before"));
        before->show();
        {
            TfoDropTarget drop;
            drop.show();
            QCOMPARE(drop.ClassName(), QStringLiteral("TfoDropTarget"));
            // Only the Before window counts while the drop target is open.
            QCOMPARE(OpenForms().count(), 1);
        }
        QCOMPARE(OpenForms().count(), 1);
        QCOMPARE(OpenForms().item(0), before.get());
    }

    void closingRemovesOnlyThatWindow()
    {
        auto a = sample(QStringLiteral("A"));
        auto b = sample(QStringLiteral("B"));
        auto c = sample(QStringLiteral("C"));
        for (TfoSample *f : {a.get(), b.get(), c.get()})
            f->show();
        // Destroying the middle window removes it and keeps the others in their order.
        b.reset();
        QCOMPARE(OpenForms().count(), 2);
        QCOMPARE(OpenForms().item(0), a.get());
        QCOMPARE(OpenForms().item(1), c.get());
        // A window that is not listed leaves the list as it is.
        QWidget stranger;
        OpenForms().remove(&stranger);
        QCOMPARE(OpenForms().count(), 2);
    }

    void emptyWindowsMenuShowsOnlyItsPlaceholder()
    {
        QMenu menu;
        fillWindowsMenu(&menu);
        // Filling a second time must not add a second placeholder, so one action remains.
        fillWindowsMenu(&menu);
        QCOMPARE(menu.actions().size(), 1);
        const QAction *placeholder = menu.actions().constFirst();
        QCOMPARE(placeholder->text(), Strings::MenuNoRecent);
        QCOMPARE(placeholder->text(), QStringLiteral("There is no item"));
        QVERIFY(placeholder->isVisible());
        QVERIFY(!placeholder->isEnabled());
    }

    void windowsMenuSkipsTaggedWindowsButCountsThem()
    {
        auto first = sample(QStringLiteral("Options"));
        auto tagged = sample(QStringLiteral("Tagged"), 1);
        auto third = sample(QStringLiteral("Stats & graphs"));
        for (TfoSample *f : {first.get(), tagged.get(), third.get()})
            f->show();
        QMenu menu;
        menu.addAction(QStringLiteral("placeholder"));
        // Opened twice: the entries of the first opening are replaced.
        fillWindowsMenu(&menu);
        fillWindowsMenu(&menu);
        // Tagged sits at list index 1 and is skipped, yet the third window keeps its index 2, so
        // the stored value is the list position, not the menu row. The ampersand is doubled so the
        // menu shows it rather than taking it as a shortcut mark.
        const QList<QPair<QString, int>> expected{{QStringLiteral("Options"), 0}, {QStringLiteral("Stats && graphs"), 2}};
        QCOMPARE(entries(menu), expected);
        // With real entries present the placeholder is hidden rather than removed.
        QVERIFY(!menu.actions().constFirst()->isVisible());
    }

    void windowsMenuEntryBringsItsWindowBackOnlyWhileTheIndexHolds()
    {
        auto first = sample(QStringLiteral("First"));
        auto second = sample(QStringLiteral("Second"));
        first->show();
        second->show();
        QMenu menu;
        fillWindowsMenu(&menu);
        QCOMPARE(menu.actions().size(), 3);

        first->hide();
        // Action 1 is the first entry, holding index 0; triggering it shows First again.
        menu.actions().at(1)->trigger();
        QVERIFY(first->isVisible());

        // The list shrank after the menu was filled: index 1 is gone.
        second.reset();
        first->hide();
        // Action 2 still stores index 1, which no longer exists once the list shrank to one entry,
        // so nothing is shown.
        menu.actions().at(2)->trigger();
        QVERIFY(!first->isVisible());
    }

    // Small windows open wide enough for their title and a title bar's
    // buttons: the count of downloads, the choice of extensions and the
    // input box that asks for a name.
    void smallWindowsShowTheirWholeTitle()
    {
        ControllerScope scope;
        QFont bold = QGuiApplication::font();
        bold.setBold(true);
        // A window counts as roomy when it is at least 100 pixels wider than its title drawn in
        // the bold font.
        const auto roomy = [&bold](const QWidget *window) {
            return window->width() >= QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 100;
        };
        TfoMaxDownloads count;
        TfoChooseExtensions extensions({QStringLiteral("zip")});
        for (QWidget *window : std::initializer_list<QWidget *>{&count, &extensions}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY2(roomy(window), qPrintable(window->windowTitle()));
        }

        bool seen = false;
        // inputText runs a modal loop; this zero-delay timer fires inside it, checks the active
        // modal box and closes it, so inputText returns false.
        QTimer::singleShot(0, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            seen = box && box->windowTitle() == QStringLiteral("Name") && roomy(box);
            if (box)
                box->close();
        });
        QString name;
        QVERIFY(!Chooser::current().inputText(nullptr, QStringLiteral("Name"), QStringLiteral("Enter a Category Name"),
                                              &name));
        QVERIFY(seen);
    }

    void pluginWindowsJoinThroughTheHostInterface()
    {
        ControllerScope controller;
        // The plugin form reaches the list through the window services, so they are installed
        // before it registers.
        controller->SetWindowServices(std::make_unique<UiWindowServices>());
        TSivanoCore *host = CreateSivanoCore();
        auto own = sample(QStringLiteral("Own"));
        own->show();
        QPointer<TPluginForm> plugin = new TPluginForm;
        plugin->setWindowTitle(QStringLiteral("News Explorer"));
        plugin->SetSivano(host);
        // RegisterForm goes through the host and appends the plugin after Own, at index 1.
        plugin->RegisterForm();
        QCOMPARE(OpenForms().count(), 2);
        QCOMPARE(OpenForms().item(1), plugin.data());

        QMenu menu;
        fillWindowsMenu(&menu);
        const QList<QPair<QString, int>> expected{{QStringLiteral("Own"), 0}, {QStringLiteral("News Explorer"), 1}};
        QCOMPARE(entries(menu), expected);

        // Leaving through the host's RemoveForm when the window goes.
        delete plugin.data();
        QCOMPARE(OpenForms().count(), 1);
        // The host's RemoveForm also takes a native form off the list; own.reset afterwards finds
        // nothing left to remove.
        host->RemoveForm(own.get());
        QCOMPARE(OpenForms().count(), 0);
        own.reset();
    }
};

QTEST_MAIN(TestSForm)
#include "tst_sform.moc"
