/*
 * Runs TParserThread over an HTML stream and a CSS stream and checks the links each one collects:
 * the mailto link is left out, and a url() in a style rule counts as a link.
 */
#include "core/engine/parserthread.h"

#include <QTest>

class TestParserThread : public QObject
{
    Q_OBJECT

private slots:
    void linksOfPageAndStyleSheet()
    {
        TParserThread thread;
        thread.Mode = 1;
        thread.Stream = "<a href=t.html></a><a href=mailto:x@y></a>";
        thread.start();
        // QTRY_VERIFY polls Done while spinning the event loop, and wait then joins the thread.
        QTRY_VERIFY(thread.Done);
        thread.wait();
        QCOMPARE(thread.Links, QStringList{"t.html"});

        TParserThread css;
        css.Mode = 4;
        css.Stream = "a{background:url(z.png)}";
        css.start();
        css.wait();
        QVERIFY(css.Done);
        QCOMPARE(css.Links, QStringList{"z.png"});
    }
};

QTEST_GUILESS_MAIN(TestParserThread)
#include "tst_parserthread.moc"
