#include "common/testsupport.h"
#include "core/logfile.h"
#include "core/logger.h"
#include "core/options.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// A log with settings of its own, writing to its own file; the log is on
// unless a test turns it off.
struct LogFixture
{
    LogFixture()
    {
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        options.SetBool(optUseLog, true);
    }
    ~LogFixture() { LogFile::close(); }
    QString log() const
    {
        QFile f(folder.filePath(QStringLiteral("test.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TempProgramFolder folder;
    TOptions options;
    // Null until a test says the settings are there.
    const TOptions *settings = &options;
    TSLogger logger{[this] { return settings; }};
};

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void logGating_data()
    {
        QTest::addColumn<bool>("useLog");
        QTest::addColumn<bool>("detailLog");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("written");
        QTest::newRow("normal line") << true << false << false << true;
        QTest::newRow("detail line without DetailLog") << true << false << true << false;
        QTest::newRow("detail line with DetailLog") << true << true << true << true;
        QTest::newRow("log off") << false << true << false << false;
        QTest::newRow("log off, detail") << false << true << true << false;
    }
    void logGating()
    {
        QFETCH(bool, useLog);
        QFETCH(bool, detailLog);
        QFETCH(bool, detail);
        QFETCH(bool, written);
        LogFixture s;
        s.options.SetBool(optUseLog, useLog);
        s.options.SetBool(optDetailLog, detailLog);
        s.logger.Log(QStringLiteral("hello"), detail);
        QCOMPARE(s.log().contains(QStringLiteral("hello")), written);
    }

    void logLineFormat()
    {
        LogFixture s;
        s.logger.Log(QStringLiteral("Started"));
        const QString log = s.log();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[[^\\]]+ [^\\]]+\\] Started\n$")).match(log).hasMatch(),
                 qPrintable(log));
    }

    void safeLogText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Project Execute: x" << "Project Execute: x";
        QTest::newRow("forged line") << "a\r\n[date] fake" << "a\\r\\n[date] fake";
        QTest::newRow("tab, escape, nul") << QStringLiteral("a\tb\x1b") + QChar(0) << "a\\tb\\x1b\\x00";
        QTest::newRow("login and password") << "Get http://bob:s3cret@host/f" << "Get http://***@host/f";
        QTest::newRow("login only") << "ftp://bob@host/" << "ftp://***@host/";
        QTest::newRow("two addresses") << "https://a:b@x and ftp://c:d@y" << "https://***@x and ftp://***@y";
        QTest::newRow("at sign in the password") << "Get http://bob:se@cret@host/f" << "Get http://***@host/f";
        QTest::newRow("blank in the password") << "Get http://bob:se cret@host/f x" << "Get http://***@host/f x";
        QTest::newRow("no path") << "Get https://bob:p w@host" << "Get https://***@host";
        QTest::newRow("query and fragment marks") << "http://b:p?q#r@host/" << "http://***@host/";
        QTest::newRow("login, then an address without one")
            << "http://a:b@h1/x => http://h2/y@z" << "http://***@h1/x => http://h2/y@z";
        QTest::newRow("at sign in the path stays") << "http://host/a@b" << "http://host/a@b";
        QTest::newRow("mail address stays") << "From bob@example.org" << "From bob@example.org";
        QTest::newRow("letters beyond ASCII stay") << QStringLiteral("Größe 東京 \U0001F600") << QStringLiteral("Größe 東京 \U0001F600");
        QTest::newRow("delete and C1 controls") << QStringLiteral("a\x7f b\u0085c") << "a\\x7f b\\x85c";
    }
    void safeLogText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LogFile::safeText(text), expected);
        LogFixture s;
        s.logger.Log(text);
        QVERIFY(s.log().endsWith(expected + QLatin1Char('\n')));
    }

    // Each line is whole and in its place, whatever the length of the one
    // before, and readable as soon as Log returns.
    void linesOfMixedLengths()
    {
        LogFixture s;
        const QString longText = QString(100000, QLatin1Char('x')) + QStringLiteral("é");
        const QStringList texts = {QStringLiteral("first"), longText, QStringLiteral("ß"), QString(),
                                   QStringLiteral("last")};
        QString expected;
        for (const QString &text : texts) {
            s.logger.Log(text);
            expected += QStringLiteral("] ") + text + QLatin1Char('\n');
            QString written = s.log();
            written.remove(QRegularExpression(QStringLiteral("^\\[[^\\]]+ [^\\]]+"), QRegularExpression::MultilineOption));
            QCOMPARE(written, expected);
        }
        // A surrogate without its partner still ends the line.
        s.logger.Log(QStringLiteral("half ") + QChar(0xD800));
        QVERIFY(s.log().endsWith(QStringLiteral("half \uFFFD\n")));
    }

    void exceptionLine()
    {
        LogFixture s;
        QObject form;
        form.setObjectName(QStringLiteral("foMain"));
        QTimer timer(&form);
        timer.setObjectName(QStringLiteral("tmRefresh"));
        s.logger.AppException(&timer, std::runtime_error("disk full\nreally"));
        QVERIFY2(s.log().endsWith(QStringLiteral("] EXCEPTION: std::runtime_error => disk full\\nreally\n"
                                                 "     tmRefresh foMain \n"
                                                 "     QTimer QObject \n")),
                 qPrintable(s.log()));
    }

    void nothingLoggedWithoutSettings()
    {
        LogFixture s;
        s.settings = nullptr;
        s.logger.AppException(nullptr, std::runtime_error("lost"));
        s.logger.Log(QStringLiteral("orphan"));
        QVERIFY(s.log().isEmpty());
    }

    // Lines from before the settings are there are kept, up to a bound,
    // and written in order, masked and with their own time, once the
    // settings are read and want them; after that nothing more is kept.
    void heldLines()
    {
        LogFixture s;
        s.options.SetBool(optDetailLog, false);
        s.settings = nullptr;
        s.logger.Log(QStringLiteral("early http://bob:pw@host/"));
        s.logger.Log(QStringLiteral("early detail"), true);
        for (int i = 0; i < TSLogger::MaxHeldLogLines; ++i)
            s.logger.Log(QStringLiteral("filler"), true);
        s.logger.Log(QStringLiteral("beyond the bound"));
        QVERIFY(s.log().isEmpty());

        s.settings = &s.options;
        s.logger.ReleaseHeld();
        const QString log = s.log();
        QVERIFY2(log.startsWith(QStringLiteral("[")) && log.contains(QStringLiteral("] early http://***@host/\n")),
                 qPrintable(log.left(200)));
        QVERIFY(!log.contains(QStringLiteral("early detail")));
        QVERIFY(!log.contains(QStringLiteral("beyond the bound")));
        QVERIFY(!log.contains(QStringLiteral("pw@")));

        s.options.SetBool(optUseLog, false);
        s.logger.Log(QStringLiteral("late"));
        s.options.SetBool(optUseLog, true);
        s.logger.ReleaseHeld();
        QVERIFY(!s.log().contains(QStringLiteral("late")));
    }

};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
