/*
 * Checks the plug-in library contract: the CreateClass entry point of a fixture shared library
 * refuses a wrong version, a null host or a wrong identity answer, and hands out one object per
 * host until that object is deleted. PluginLibrary::createClass must turn exceptions from the host
 * and from the plug-in's constructor into a null answer. TSyncHelper runs worker-thread calls on
 * the main thread, blocking or queued. The rest covers the messages window's copy keys, form
 * registration with the host, shell type names and cutting an image strip into icons.
 */
#include "common/fakesivanocore.h"
#include "contract/messages.h"
#include "contract/plugincore.h"
#include "contract/pluginlibrary.h"
#include "contract/shellinfo.h"
#include "contract/synchelper.h"
#include "base/utils.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <dlfcn.h>
#include "testpaths.h"

using CreateClassFunction = TPluginCore *(*)(TSivanoCore *, double);

// Loads one fixture library for a test and unloads it afterwards.
class FixtureLibrary
{
public:
    // RTLD_NOW resolves every symbol at load, so a broken fixture fails here rather than mid-test.
    // createClass stays null when either the library or the symbol is missing, and the tests
    // report dlerror() in that case.
    explicit FixtureLibrary(const char *name)
    {
        const QByteArray path = QByteArray(SIVANO_FIXTURE_DIR) + '/' + name + ".so";
        handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            createClass = reinterpret_cast<CreateClassFunction>(dlsym(handle, "CreateClass"));
    }
    // Every object the library created must be deleted before this runs, because its code goes
    // away with dlclose.
    ~FixtureLibrary()
    {
        if (handle)
            dlclose(handle);
    }

    void *handle = nullptr;
    CreateClassFunction createClass = nullptr;
};

class TestPluginLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Version 2.0 and a null host are refused before anything else is asked of the host.
    void createClassChecksVersionAndIdentity()
    {
        // The host outlives the library: it logs its unloading to the host.
        FakeSivanoCore core;
        FixtureLibrary library("fixture_tool");
        QVERIFY2(library.createClass, dlerror());

        QCOMPARE(library.createClass(&core, 2.0), nullptr);
        QCOMPARE(library.createClass(nullptr, 1.0), nullptr);

        // versionAnswer is what the fake host answers when asked for its identity; only the
        // scrambled form of the exact expected text is accepted.
        core.versionAnswer = TSUtils::Scramble(QStringLiteral("Other"));
        QCOMPARE(library.createClass(&core, 1.0), nullptr);
        // The letter case of the identity counts.
        core.versionAnswer = TSUtils::Scramble(QStringLiteral("sivano"));
        QCOMPARE(library.createClass(&core, 1.0), nullptr);
        // Unscrambled text is not accepted either.
        core.versionAnswer = QStringLiteral("Sivano");
        QCOMPARE(library.createClass(&core, 1.0), nullptr);
        // None of the refused calls built an object, since nothing was logged as created.
        QVERIFY(!core.log.contains(QStringLiteral("tool:created")));

        core.versionAnswer = TSUtils::Scramble(QStringLiteral("Sivano"));
        TPluginCore *first = library.createClass(&core, 1.0);
        QVERIFY(first);
        QCOMPARE(first->Core, &core);
        QCOMPARE(first->Kind, quint8(pkTool));
        QCOMPARE(first->Title.toString(), QStringLiteral("Fixture Tool 1.0"));
        // A second call with the same host returns the same object, and only one creation is
        // logged.
        QCOMPARE(library.createClass(&core, 1.0), first);
        QCOMPARE(core.log.count(QStringLiteral("tool:created")), 1);

        // A deleted object is never handed out again.
        delete first;
        QCOMPARE(core.log.count(QStringLiteral("tool:destroyed")), 1);
        TPluginCore *second = library.createClass(&core, 1.0);
        QVERIFY(second);
        QCOMPARE(core.log.count(QStringLiteral("tool:created")), 2);
        delete second;
    }

    void createClassNeverThrows()
    {
        // A host that fails while answering, and a plug-in whose
        // constructor fails: the library answers null, and nothing escapes.
        class FailingHost : public FakeSivanoCore
        {
        public:
            bool failIdentity = true;
            TShortText GetOption(const TShortText &Name, const TShortText &Default) override
            {
                if (failIdentity)
                    throw std::runtime_error("host failure");
                return FakeSivanoCore::GetOption(Name, Default);
            }
        };
        FailingHost host;
        // The factory always throws, so neither call can return an object.
        const auto factory = [](TSivanoCore *) -> TPluginCore * { throw std::runtime_error("constructor failure"); };
        // The first call fails inside GetOption; the second gets past the identity question and
        // fails in the factory. The constructor failure is logged to the host once over both
        // calls.
        QCOMPARE(PluginLibrary::createClass(&host, 1.0, factory), nullptr);
        host.failIdentity = false;
        QCOMPARE(PluginLibrary::createClass(&host, 1.0, factory), nullptr);
        QCOMPARE(host.log.filter(QStringLiteral("constructor failure")).size(), 1);
    }

    void syncHelperRunsWorkerCallsOnTheMainThread()
    {
        QThread *main = QThread::currentThread();
        // These values are atomics because the worker thread writes them and the main thread reads
        // them.
        std::atomic<QThread *> ranOn{nullptr};
        std::atomic<bool> waited{false};
        std::atomic<int> queuedRuns{0};

        QThread *worker = QThread::create([&] {
            // Blocking: returns only after the call ran on the main thread.
            const bool ok = TSyncHelper::Synchronize([&] { ranOn = QThread::currentThread(); });
            waited = ok && ranOn.load() == main;
            // Not blocking: queued and run later, in order.
            for (int i = 0; i < 3; ++i)
                TSyncHelper::Synchronize([&] { ++queuedRuns; }, false);
        });
        worker->start();
        // QTRY_VERIFY keeps the main event loop running while it waits, and that is what lets the
        // blocking Synchronize run on the main thread; a plain wait on the worker would deadlock.
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QVERIFY(waited.load());
        // The queued calls may still be pending after the worker ends, so this compare retries
        // too.
        QTRY_COMPARE(queuedRuns.load(), 3);

        // A call that throws is reported as not run, and nothing escapes.
        bool failed = true;
        // failed starts as true, so !failed can only pass if Synchronize returned false.
        QThread *thrower = QThread::create([&] {
            failed = TSyncHelper::Synchronize([] { throw std::runtime_error("boom"); });
        });
        thrower->start();
        QTRY_VERIFY(thrower->isFinished());
        delete thrower;
        QVERIFY(!failed);

        // On the main thread the call runs at once.
        bool direct = false;
        QVERIFY(TSyncHelper::Synchronize([&] { direct = true; }));
        QVERIFY(direct);
    }

    // In the "lines" row, three lines with the last one empty give a CR LF after each of the first
    // two; an empty list copies the empty text.
    void messagesWindowCopiesAllLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("copied");
        QTest::newRow("empty") << QStringList() << QString();
        QTest::newRow("lines") << QStringList{QStringLiteral("one"), QStringLiteral("two é"), QString()}
                               << QStringLiteral("one\r\ntwo é\r\n");
    }

    void messagesWindowCopiesAllLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, copied);

        // The clipboard is preset so that an unchanged "before" shows that a key copied nothing.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        auto *window = new TfoMessages;
        QCOMPARE(window->windowTitle(), QStringLiteral("Messages"));
        QCOMPARE(window->minimumSize(), QSize(200, 200));
        window->ListBox1->addItems(lines);
        window->show();

        // Ctrl+X and a plain C leave the clipboard alone; only Ctrl+C copies, and it acts on the
        // key release.
        QTest::keyRelease(window->ListBox1, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QTest::keyRelease(window->ListBox1, Qt::Key_C, Qt::NoModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QTest::keyRelease(window->ListBox1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), copied);

        // Closing frees the window; the explorer's pointer clears itself.
        QPointer<TfoMessages> held(window);
        // The window is freed later rather than inside close(), so the pointer is polled until it
        // clears.
        window->close();
        QTRY_VERIFY(held.isNull());
    }

    void pluginFormRegistersWithTheHost()
    {
        FakeSivanoCore core;
        auto *form = new TPluginForm;
        form->SetSivano(&core);
        form->RegisterForm();
        // The fake core records registered forms, and deleting the form must remove it from that
        // list again.
        QCOMPARE(core.forms, QList<QWidget *>{form});
        delete form;
        QVERIFY(core.forms.isEmpty());

        // Without a host nothing is called (nothing to crash on either).
        auto *lone = new TPluginForm;
        // A form that has no host set must register without calling anything.
        lone->RegisterForm();
        delete lone;
    }

    void shellTypeNames()
    {
        const QString text = ShellInfo::GetShellTypeName(QStringLiteral("notes.txt"));
        QVERIFY(!text.isEmpty());
        // The description is capped at 80 characters.
        QVERIFY(text.size() <= 80);
        // Nothing is read from the disk: the name alone decides.
        QCOMPARE(ShellInfo::GetShellTypeName(QStringLiteral("/no/such/file/without-extension")), QString());
        QCOMPARE(ShellInfo::GetShellTypeName(QString()), QString());
    }

    void imageListCutsTheBitmap()
    {
        // A 48×16 strip cuts into three 16×16 icons. The blue square covers x 20..27, y 4..11, so
        // strip pixel (24, 8) is pixel (8, 8) of the second icon.
        QImage strip(48, 16, QImage::Format_RGB32);
        strip.fill(Qt::magenta);
        QPainter(&strip).fillRect(20, 4, 8, 8, Qt::blue);

        // The list starts with one entry and ends with three, so the earlier contents are replaced
        // rather than added to.
        QList<QIcon> list{QIcon()};
        QCOMPARE(ShellInfo::FillImageList(list, strip), 3);
        QCOMPARE(list.size(), 3);
        const QImage second = list.at(1).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(second.pixel(0, 0)), 0);       // the top-left colour is transparent
        QCOMPARE(second.pixel(8, 8), qRgb(0, 0, 255));  // the rest stays

        // A null image gives no icons and leaves the list empty.
        QCOMPARE(ShellInfo::FillImageList(list, QImage()), 0);
        QVERIFY(list.isEmpty());
    }
};

QTEST_MAIN(TestPluginLibrary)
#include "tst_pluginlibrary.moc"
