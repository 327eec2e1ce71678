/*
 * Tests how addresses and files are handed to browsers and to the desktop's opener on a Unix-like
 * system. StubBrowsers puts shell scripts named like browsers and xdg-open first on PATH. Each run
 * of a stub appends its name, argument count and bracketed arguments to calls.txt, so a test reads
 * back exactly what a launched program received. SystemBrowserLauncher and DesktopOpener are run
 * against these stubs, while FakeBrowserLauncher and DesktopOpener::FakeBackend record calls
 * without starting anything. Each test makes its own stubs, and its changes to PATH and BROWSER
 * last only as long as that object.
 */
#include "common/fakebackend.h"
#include "common/fakebrowserlauncher.h"
#include "platform/desktopopener.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A folder put first on PATH with stand-in browsers that write how many
// arguments they got and each one into calls.txt.
class StubBrowsers
{
public:
    StubBrowsers()
    {
        m_oldPath = qgetenv("PATH");
        // Whether BROWSER was set is kept apart from its value, so the destructor can tell an
        // empty variable from a missing one and restore either exactly.
        m_hadBrowser = qEnvironmentVariableIsSet("BROWSER");
        m_oldBrowser = qgetenv("BROWSER");
        // With BROWSER unset, the launcher falls back to its own search, which the tests expect to
        // find the x-www-browser stub.
        qunsetenv("BROWSER");
        for (const char *name : {"x-www-browser", "my-browser"})
            write(QLatin1String(name));
        // Prepending the temporary folder, joined with ':', makes the stubs shadow any real
        // program of the same name; the stubs are written before this, so the folder already holds
        // them.
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_oldPath);
    }
    ~StubBrowsers()
    {
        qputenv("PATH", m_oldPath);
        if (m_hadBrowser)
            qputenv("BROWSER", m_oldBrowser);
        else
            qunsetenv("BROWSER");
    }
    // An xdg-open that notes its call as the browsers do and ends with
    // exitCode.
    void addOpener(int exitCode)
    {
        // The ending goes after the logging line, so the call is noted before the script exits;
        // for exitCode 3 the script ends with "exit 3".
        write(QStringLiteral("xdg-open"), "exit " + QByteArray::number(exitCode) + "\n");
    }
    QString dir() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString calls() const
    {
        QFile f(m_dir.filePath(QStringLiteral("calls.txt")));
        // A missing calls.txt reads as an empty string, which is how a test sees that no stub ran
        // at all.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void clear() const { QFile::remove(m_dir.filePath(QStringLiteral("calls.txt"))); }

private:
    void write(const QString &name, const QByteArray &ending = QByteArray())
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n{ printf '%s ' \"$(basename \"$0\")\" \"$#\"; for a in \"$@\"; do printf '[%s]' \"$a\"; done;"
                " printf '\\n'; } >> '"
                + m_dir.filePath(QStringLiteral("calls.txt")).toLocal8Bit() + "'\n" + ending);
        f.close();
        // The owner's execute bit is what lets the stub be run through PATH.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    QByteArray m_oldBrowser;
    bool m_hadBrowser = false;
};

} // namespace

class TestBrowserLauncher : public QObject
{
    Q_OBJECT

private slots:
    void addressesReachTheBrowserAsOneArgument_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("argument");
        QTest::newRow("http") << "http://host.example/a.zip" << "http://host.example/a.zip";
        // Leading and trailing blanks are dropped before launch.
        QTest::newRow("https, trimmed") << "  https://host.example/?q=1&r=2 " << "https://host.example/?q=1&r=2";
        QTest::newRow("ftp") << "ftp://host.example/pub/file.iso" << "ftp://host.example/pub/file.iso";
        // Blanks come back percent-encoded and the semicolon stays, so "a b;rm -rf x" arrives as
        // the single argument "a%20b;rm%20-rf%20x", not as a second command.
        QTest::newRow("blanks and a semicolon stay inside")
            << "http://host.example/a b;rm -rf x" << "http://host.example/a%20b;rm%20-rf%20x";
    }
    void addressesReachTheBrowserAsOneArgument()
    {
        QFETCH(QString, url);
        QFETCH(QString, argument);
        StubBrowsers stubs;
        SystemBrowserLauncher launcher;
        // With BROWSER unset, the command found is the stub's full path in the temporary folder,
        // not a bare name.
        QCOMPARE(launcher.browserCommand(), stubs.path(QStringLiteral("x-www-browser")));
        QCOMPARE(launcher.open(url, true), BrowserLauncher::Result::Browser);
        // QTRY_COMPARE polls because the stub runs as a separate process and writes its line some
        // time after open returns.
        QTRY_COMPARE(stubs.calls(), QStringLiteral("x-www-browser 1 [%1]\n").arg(argument));
    }

    void refusedAddressesGoNowhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("script") << "javascript:x";
        QTest::newRow("data") << "data:text/html,<b>x</b>";
        QTest::newRow("option") << "-x";
        QTest::newRow("option-like address") << "--new-window=http://host/";
        QTest::newRow("command") << "; rm -rf ~";
        QTest::newRow("bare path") << "/usr/bin/xterm";
        QTest::newRow("no host") << "http:///etc/passwd";
        QTest::newRow("mail") << "mailto:someone@host.example";
        QTest::newRow("empty") << "";
    }
    void refusedAddressesGoNowhere()
    {
        QFETCH(QString, text);
        StubBrowsers stubs;
        SystemBrowserLauncher launcher;
        // The real launcher is checked with the second argument true; FakeBrowserLauncher then
        // checks both values of it.
        QCOMPARE(launcher.open(text, true), BrowserLauncher::Result::Refused);
        // The desktop's road takes the same check.
        FakeBrowserLauncher fake;
        QCOMPARE(fake.open(text, false), BrowserLauncher::Result::Refused);
        QCOMPARE(fake.open(text, true), BrowserLauncher::Result::Refused);
        // A refused address is neither started as a browser nor passed to the desktop.
        QVERIFY(fake.Started.isEmpty() && fake.Desktop.isEmpty());
        // That nothing ran can only be seen after waiting; 200 ms gives a wrongly started stub
        // time to write calls.txt.
        QTest::qWait(200);
        QCOMPARE(stubs.calls(), QString());
    }

    void browserVariableComesFirst_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("program");
        QTest::newRow("a program on PATH") << "my-browser:x-www-browser" << "my-browser";
        QTest::newRow("a full path") << "@/my-browser" << "my-browser";
        // The expected program is x-www-browser, the launcher's own default, not my-browser, the
        // second entry of the variable.
        QTest::newRow("first entry missing: the next finding") << "no-such-browser-here:my-browser"
                                                                << "x-www-browser";
        // An entry carrying an argument is not taken as a program, so the default is used.
        QTest::newRow("a command line is no program") << "my-browser %s" << "x-www-browser";
        QTest::newRow("empty") << "" << "x-www-browser";
    }
    void browserVariableComesFirst()
    {
        QFETCH(QString, variable);
        QFETCH(QString, program);
        StubBrowsers stubs;
        // "@" becomes the stub folder, so "@/my-browser" turns into a full path to the stub.
        variable.replace(QLatin1String("@"), stubs.dir());
        // BROWSER is set after the stubs exist, so their destructor, which restores the saved
        // value, also undoes this.
        qputenv("BROWSER", variable.toLocal8Bit());
        SystemBrowserLauncher launcher;
        QCOMPARE(launcher.browserCommand(), stubs.path(program));
        QCOMPARE(launcher.open(QStringLiteral("http://host.example/"), true), BrowserLauncher::Result::Browser);
        QTRY_COMPARE(stubs.calls(), program + QStringLiteral(" 1 [http://host.example/]\n"));
    }

    // What goes to the desktop's opener is checked first: a file that is
    // there and neither a program nor a script, a folder, or a web or mail
    // address; anything else goes nowhere and says why.
    void desktopOpenerChecksWhatItOpens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("failure");  // -1: handed over
        using F = DesktopOpener::Failure;
        // "@" in a target stands for the temporary folder and is replaced once the files below are
        // written.
        QTest::newRow("text file") << "file" << "@/notes.txt" << -1;
        QTest::newRow("name with blanks and a dash") << "file" << "@/-a b;c.txt" << -1;
        QTest::newRow("missing file") << "file" << "@/gone.txt" << int(F::Missing);
        QTest::newRow("empty name") << "file" << "" << int(F::Missing);
        QTest::newRow("a folder is no file") << "file" << "@" << int(F::Missing);
        // "plain" has no execute bit: it is refused for its "#!" first line alone.
        QTest::newRow("script by its first line") << "file" << "@/plain" << int(F::Refused);
        // "tool" holds plain text: it is refused for its execute bit alone.
        QTest::newRow("executable") << "file" << "@/tool" << int(F::Refused);
        QTest::newRow("script by its name") << "file" << "@/setup.sh" << int(F::Refused);
        QTest::newRow("desktop entry") << "file" << "@/launch.desktop" << int(F::Refused);
        QTest::newRow("folder") << "folder" << "@" << -1;
        QTest::newRow("a file is no folder") << "folder" << "@/notes.txt" << int(F::Missing);
        QTest::newRow("web address") << "address" << "https://host.example/a?b=1" << -1;
        QTest::newRow("ftp address") << "address" << "ftp://host.example/pub/" << -1;
        QTest::newRow("mail address") << "address" << "mailto:someone@host.example" << -1;
        QTest::newRow("local file as an address") << "address" << "file:///etc/passwd" << int(F::Refused);
        QTest::newRow("script address") << "address" << "javascript:alert(1)" << int(F::Refused);
        QTest::newRow("no host") << "address" << "http:///etc/passwd" << int(F::Refused);
        QTest::newRow("bare path") << "address" << "/usr/bin/xterm" << int(F::Refused);
    }
    void desktopOpenerChecksWhatItOpens()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(int, failure);
        QTemporaryDir dir;
        const auto write = [&](const QString &name, const QByteArray &text, QFile::Permissions extra = {}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | extra);
        };
        write(QStringLiteral("notes.txt"), "hello\n");
        write(QStringLiteral("-a b;c.txt"), "hello\n");
        write(QStringLiteral("plain"), "#!/bin/sh\necho hi\n");
        write(QStringLiteral("tool"), "hello\n", QFile::ExeOwner);
        write(QStringLiteral("setup.sh"), "echo hi\n");
        write(QStringLiteral("launch.desktop"), "[Desktop Entry]\nExec=xterm\n");
        target.replace(QLatin1Char('@'), dir.path());

        DesktopOpener::FakeBackend fake;
        // The fake backend records the URLs that would be opened; the scope guard resets the
        // backend to null even when a comparison fails and returns early.
        DesktopOpener::setBackend(&fake);
        const auto restore = qScopeGuard([] { DesktopOpener::setBackend(nullptr); });
        QList<DesktopOpener::Failure> failures;
        const DesktopOpener::Failed failed = [&](DesktopOpener::Failure f) { failures.append(f); };
        bool handed = false;
        if (kind == QLatin1String("file"))
            handed = DesktopOpener::openFile(target, failed);
        else if (kind == QLatin1String("folder"))
            handed = DesktopOpener::openFolder(target, failed);
        else
            handed = DesktopOpener::openAddress(QUrl(target), failed);
        // The returned value means handed over: true exactly when the row expects no failure.
        QCOMPARE(handed, failure < 0);
        if (failure < 0) {
            QVERIFY(failures.isEmpty());
            // Files and folders reach the backend as file URLs made from their local path;
            // addresses arrive unchanged.
            const QUrl expected = kind == QLatin1String("address") ? QUrl(target) : QUrl::fromLocalFile(target);
            QCOMPARE(fake.Opened, QList<QUrl>{expected});
        } else {
            // A refusal reports exactly one failure, of the kind the row names.
            QCOMPARE(failures, QList<DesktopOpener::Failure>{DesktopOpener::Failure(failure)});
            QVERIFY(fake.Opened.isEmpty());
        }
    }

    // The system's opener is xdg-open, given the target as its one
    // argument; its quick end with an error means nothing could open it.
    void xdgOpenTakesOneArgumentAndTellsWhenNothingOpens_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("failed");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("no program for the type") << 3 << true;
        QTest::newRow("the program failed") << 4 << true;
    }
    void xdgOpenTakesOneArgumentAndTellsWhenNothingOpens()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, failed);
        StubBrowsers stubs;
        // With no backend set, the opener runs xdg-open, found here in the stub folder ahead of
        // any real one.
        stubs.addOpener(exitCode);
        QTemporaryDir dir;
        // Blanks, a semicolon and "$(x)" in the name must reach xdg-open as one argument,
        // unexpanded.
        const QString file = dir.filePath(QStringLiteral("a b;$(x).txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello\n");
        f.close();
        QList<DesktopOpener::Failure> failures;
        // openFile returns true once the file is handed over, even when xdg-open later ends with
        // an error.
        QVERIFY(DesktopOpener::openFile(file, [&](DesktopOpener::Failure why) { failures.append(why); }));
        // The bracketed argument equals the full path, so the shell neither split the name nor ran
        // "$(x)".
        QTRY_COMPARE(stubs.calls(), QStringLiteral("xdg-open 1 [%1]\n").arg(file));
        if (failed)
            QTRY_COMPARE(failures, QList<DesktopOpener::Failure>{DesktopOpener::Failure::NoProgram});
        else {
            // A failure would come only after xdg-open ends, so success is shown by waiting and
            // finding none.
            QTest::qWait(300);
            QVERIFY(failures.isEmpty());
        }
    }

    void withoutBrowserTheDesktopOpens()
    {
        FakeBrowserLauncher fake;
        // With no Browser set, open goes to the desktop even when its second argument is true.
        QCOMPARE(fake.open(QStringLiteral("http://host.example/a"), true), BrowserLauncher::Result::Desktop);
        fake.Browser = QStringLiteral("/usr/bin/b");
        // With a browser known, false still goes to the desktop; only true starts the browser.
        QCOMPARE(fake.open(QStringLiteral("http://host.example/b"), false), BrowserLauncher::Result::Desktop);
        QCOMPARE(fake.open(QStringLiteral("http://host.example/c"), true), BrowserLauncher::Result::Browser);
        QCOMPARE(fake.Desktop, (QStringList{"http://host.example/a", "http://host.example/b"}));
        QCOMPARE(fake.Started.size(), 1);
        // The second member of each started entry is the address that was passed to open.
        QCOMPARE(fake.Started.first().second, QStringLiteral("http://host.example/c"));
        // Fails makes the next open report Failed.
        fake.Fails = true;
        QCOMPARE(fake.open(QStringLiteral("http://host.example/d"), true), BrowserLauncher::Result::Failed);
    }
};

// Runs the tests under a core application, without a GUI.
QTEST_GUILESS_MAIN(TestBrowserLauncher)
#include "tst_browserlauncher.moc"
