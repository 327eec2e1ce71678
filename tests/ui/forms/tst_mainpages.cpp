/*
 * Drives the main window's page area and the preferences dialog against a local HTTP listener, a
 * bare page view and scoped test controllers. PageServer waits for each whole request before it
 * answers. It records the method, content type and body it received, then replies with whatever
 * Status and Body the test has set. The page tests check the POST form bodies, the size cap, the
 * error page, the about text and the help-file lookup by language. The link tests check that only
 * some address schemes reach the desktop opener. The last test checks that a second request for
 * the preferences raises the already open dialog instead of a new one, and that only OK writes the
 * options file.
 */
#include "common/openerscope.h"
#include "common/uiwindowsscope.h"
#include "base/programfolder.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/controls/pageview.h"
#include "ui/forms/main.h"
#include "ui/forms/mainpages.h"
#include "ui/forms/options.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

#include "testpaths.h"

namespace {

// An HTTP listener on 127.0.0.1 that records one request at a time and
// answers with a fixed status and body.
class PageServer : public QObject
{
public:
    PageServer()
    {
        // A connection can arrive before its bytes do, so each socket's readyRead is wired to
        // read(). Disconnected sockets delete themselves later, which keeps them safe while
        // signals are still being delivered.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Listening without a port lets the system pick a free one, so url() must ask serverPort()
        // and cannot assume a fixed number.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Public fields are read and set directly by the tests. Status and Body shape the next reply,
    // and Method, ContentType and RequestBody describe the last request that was complete.
    int Status = 200;
    QByteArray Body = "<html><body><p>answer</p></body></html>";
    QByteArray Method;
    QByteArray ContentType;
    QByteArray RequestBody;
    int Requests = 0;

private:
    // A request may come in several readyRead calls, so the bytes collect in the socket's own
    // buffer until the blank line after the headers has arrived.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting on '\n' leaves a trailing '\r' on each header line, and trimmed() removes it
        // before the prefix checks. The offsets 15 and 13 are the lengths of "content-length:" and
        // "content-type:".
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        qsizetype length = 0;
        for (const QByteArray &line : lines) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:"))
                length = trimmed.mid(15).trimmed().toLongLong();
            if (trimmed.toLower().startsWith("content-type:"))
                ContentType = trimmed.mid(13).trimmed();
        }
        // With headers ending at 100 and Content-Length 3, the reply waits until the buffer holds
        // 107 bytes (100 + 4 + 3).
        if (buffer.size() < end + 4 + length)
            return;
        Method = lines.first().split(' ').first();
        RequestBody = buffer.mid(end + 4, length);
        ++Requests;
        // The buffer is dropped once the request is whole, so the hash holds only requests still
        // arriving.
        m_buffers.remove(socket);
        // The reason phrase is a placeholder, and "Connection: close" plus disconnectFromHost
        // makes the end of the body the end of the stream.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(Status) + " X\r\nContent-Type: text/html\r\n"
                            "Content-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(answer);
        socket->write(Body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace

class TestMainPages : public QObject
{
    Q_OBJECT

private slots:
    // The language goes into the form body percent-encoded, so the '&' in "Fr&ench" becomes %26
    // and cannot split the field in two.
    void supportPostKeepsTheLanguageOneField()
    {
        PageServer server;
        PageView view;
        TMainPages pages(&view);
        pages.SetAddresses(server.url(QStringLiteral("/news")), server.url(QStringLiteral("/support")));
        QSignalSpy loaded(&view, &PageView::pageLoaded);
        pages.ShowSupport(QStringLiteral("Fr&ench"));
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(server.Method, QByteArray("POST"));
        QCOMPARE(server.RequestBody, QByteArray("lang=Fr%26ench"));
        QCOMPARE(server.ContentType, QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(view.toPlainText().contains(QStringLiteral("answer")));
    }

    void newsPostSendsTheVersionFields()
    {
        PageServer server;
        PageView view;
        TMainPages pages(&view);
        pages.SetAddresses(server.url(QStringLiteral("/news")), server.url(QStringLiteral("/support")));
        QSignalSpy loaded(&view, &PageView::pageLoaded);
        pages.ShowNews(QStringLiteral("English"));
        QVERIFY(loaded.wait(10000));
        QVERIFY2(QRegularExpression(QStringLiteral("^lang=English&major=\\d+&minor=\\d+&release=\\d+&build=\\d+$"))
                     .match(QString::fromLatin1(server.RequestBody))
                     .hasMatch(),
                 server.RequestBody.constData());
        // The two packed numbers are split into 16-bit halves: 0x00020003 gives major 2 and minor
        // 3, and 0x00040005 gives release 4 and build 5. The space, '+' and '=' in the language
        // are encoded too.
        QCOMPARE(TMainPages::NewsBody(QStringLiteral("a b+c=d"), 0x00020003, 0x00040005),
                 QByteArray("lang=a%20b%2Bc%3Dd&major=2&minor=3&release=4&build=5"));
    }

    void oversizedPageIsCut()
    {
        PageServer server;
        // The body is plain 'a' bytes with no markup, so the length of the shown plain text equals
        // the number of bytes kept. It should be exactly MaxPageBytes, and loading must have ended
        // even though the server sent 500 KiB more.
        server.Body = QByteArray(PageView::MaxPageBytes + 500 * 1024, 'a');
        PageView view;
        QSignalSpy loaded(&view, &PageView::pageLoaded);
        view.Post(server.url(QStringLiteral("/big")), "x=1");
        QVERIFY(loaded.wait(20000));
        const qsizetype shown = view.toPlainText().size();
        QVERIFY2(shown == PageView::MaxPageBytes, qPrintable(QString::number(shown)));
        QVERIFY(!view.Loading());
    }

    void failedRequestShowsTheErrorPage()
    {
        PageServer server;
        server.Status = 500;
        PageView view;
        QSignalSpy loaded(&view, &PageView::pageLoaded);
        view.Post(server.url(QStringLiteral("/broken")), "x=1");
        QVERIFY(loaded.wait(10000));
        // A 500 status emits pageLoaded with false and puts the view's own error text in place of
        // the server's body.
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(view.toPlainText().contains(QStringLiteral("could not be loaded")));
    }

    void aboutPageByLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("addresses");
        QTest::newRow("English") << "English" << "download manager" << true;
        QTest::newRow("French") << "French" << "gestionnaire" << true;
        // German has no about page of its own, so the row expects the not-found text and no site
        // or mail address.
        QTest::newRow("German") << "German" << "Page not found" << false;
    }
    void aboutPageByLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, addresses);
        PageView view;
        TMainPages(&view).ShowAbout(language);
        const QString shown = view.toPlainText();
        QVERIFY2(shown.contains(text), qPrintable(shown));
        // The maker's addresses are those the program was built with.
        QCOMPARE(shown.contains(QString(Strings::SiteUrl)), addresses);
        QCOMPARE(shown.contains(QString(Strings::SupportEmail)), addresses);
        // No "%site%" placeholder may be left unreplaced in the page.
        QVERIFY(!shown.contains(QLatin1String("%site%")));
    }

    void helpFileByLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        QTest::newRow("French") << "French" << "Help/fr/index.html";
        // A lowercase "english" still maps to the en folder, and German, with no folder of its
        // own, falls back to Help/index.html.
        QTest::newRow("english") << "english" << "Help/en/index.html";
        QTest::newRow("German") << "German" << "Help/index.html";
    }
    void helpFileByLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, page);
        UiControllerScope scope;
        OpenerScope opener;
        PageView view;
        TMainPages pages(&view);
        const QString manual = scope.Folder.filePath(page);

        // No manual in the program folder: nothing is handed over and the
        // user hears why.
        pages.OpenHelp(language);
        QVERIFY(opener.opened().isEmpty());
        // Exactly one message is shown, with the missing file's full path put in for %path%.
        QCOMPARE(scope.Ui->Messages, QStringList{Strings::fillPlaceholder(Strings::OpenFileMissing, u"%path%", manual)});

        QVERIFY(QDir().mkpath(QFileInfo(manual).absolutePath()));
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        pages.OpenHelp(language);
        QCOMPARE(opener.opened(), QStringList{manual});
        // Opening the empty file that now exists adds no message, so the count stays at 1.
        QCOMPARE(scope.Ui->Messages.size(), 1);

        // A desktop with nothing to show it with says so too.
        opener.Backend.NoProgram = true;
        pages.OpenHelp(language);
        // With no program available to open the file, the failure message, not the missing-file
        // message, is the one appended.
        QCOMPARE(scope.Ui->Messages.last(), Strings::fillPlaceholder(Strings::OpenFileFailed, u"%path%", manual));

        // The page ships with the program.
        QVERIFY2(QFileInfo::exists(QStringLiteral(SIVANO_BIN_DIR "/") + page), qPrintable(page));
    }

    void onlyWebAndMailLinksReachTheDesktop()
    {
        QList<QUrl> opened;
        PageView view;
        view.SetOpener([&opened](const QUrl &url) { opened << url; });
        view.setHtml(QStringLiteral("<a href=\"http://a.example/\">1</a> <a href=\"mailto:x@a.example\">2</a>"
                                    "<a href=\"file:///etc/passwd\">3</a> <a href=\"javascript:alert(1)\">4</a>"));
        // Clicks are emitted directly instead of coming from the HTML. The scheme test ignores
        // case, so "HTTPS:" passes, while file and javascript links never reach the opener.
        for (const char *link : {"http://a.example/", "mailto:x@a.example", "file:///etc/passwd",
                                 "javascript:alert(1)", "HTTPS://b.example/"})
            emit view.anchorClicked(QUrl(QLatin1String(link)));
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("http://a.example/")),
                                      QUrl(QStringLiteral("mailto:x@a.example")),
                                      QUrl(QStringLiteral("HTTPS://b.example/"))}));
    }

    // The site, the contact address and a page's links go through the
    // program's opener, which tells the user when nothing could open them.
    void siteContactAndLinksGoThroughTheWindows()
    {
        UiControllerScope scope;
        OpenerScope opener;
        PageView view;
        TMainPages pages(&view);
        pages.VisitSite();
        pages.ContactUs();
        emit view.anchorClicked(QUrl(QStringLiteral("https://b.example/page")));
        // The order of the recorded URLs follows the order of the calls: site, contact, then link.
        QCOMPARE(opener.Backend.Opened.size(), 3);
        QCOMPARE(opener.Backend.Opened.at(0), QUrl(QString(Strings::SiteUrl)));
        QCOMPARE(opener.Backend.Opened.at(1).scheme(), QStringLiteral("mailto"));
        QCOMPARE(opener.Backend.Opened.at(2), QUrl(QStringLiteral("https://b.example/page")));
        QVERIFY(scope.Ui->Messages.isEmpty());

        opener.Backend.NoProgram = true;
        pages.VisitSite();
        // Only the failed open produces a message, and that message names the address that could
        // not be opened.
        QCOMPARE(scope.Ui->Messages.size(), 1);
        QVERIFY(scope.Ui->Messages.first().contains(QString(Strings::SiteUrl)));
    }

    void preferencesOpenOnceAndSaveOnOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void preferencesOpenOnceAndSaveOnOk()
    {
        QFETCH(bool, ok);
        ControllerScope scope;
        const QString options = scope.Folder.filePath(QStringLiteral("Options.xml"));
        TfoMain window;
        window.FormCreate();
        // The options file is removed after FormCreate, so whether it exists at the end depends
        // only on how this dialog was closed.
        QFile::remove(options);
        QPointer<QDialog> first;
        bool sameOnSecondOpen = false;
        int dialogs = 0;
        // The zero-delay timer runs inside the event loop that the action's dialog starts. That is
        // why the lambda sees the dialog open and can close it, letting trigger() return.
        QTimer::singleShot(0, &window, [&] {
            first = foOptions.data();
            // Asked for again while open (as a plug-in's call does): the
            // same dialog comes forward on the page asked for.
            TfoOptions::ShowOptions(TfoOptions::PageNameOf(3), &window);
            // Page 3 should be the page named "SPEED", and the dialog pointer must be unchanged,
            // which proves no second dialog was made.
            sameOnSecondOpen = first && foOptions == first && foOptions->ActivePageName() == QLatin1String("SPEED");
            for (QWidget *w : QApplication::topLevelWidgets())
                dialogs += w->objectName() == QLatin1String("foOptions") && w->isVisible();
            if (first)
                ok ? first->accept() : first->reject();
        });
        window.Action(TActionId::actOptions)->trigger();
        QVERIFY(sameOnSecondOpen);
        QCOMPARE(dialogs, 1);
        // Both the guarded pointer and foOptions must be null after closing, so the dialog is
        // deleted and the global handle is cleared, whether it was accepted or rejected.
        QVERIFY(!first);
        QVERIFY(!foOptions);
        QCOMPARE(QFile::exists(options), ok);
    }
};

QTEST_MAIN(TestMainPages)
#include "tst_mainpages.moc"
