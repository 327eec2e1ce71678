#include "base/commatext.h"
#include "common/controllerscope.h"
#include "common/modalanswer.h"
#include "common/scriptedchooser.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/listexchange.h"
#include "ui/forms/main.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStackedWidget>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>
#include "testpaths.h"

namespace {

// Windows that also record the Add URLs dialogs asked for.
struct AddUrlsWindows : RecordingWindowServices
{
    QStringList AddUrls;
    void showAddUrls(const QString &text) override { AddUrls.append(text); }
};

// A controller serving "http" (HTTP downloads) and "ftp" through the fake
// protocol plug-ins, with its download folder in a temporary folder.
struct Rig
{
    Rig() : Scope({QStringLiteral("fakehttp"), QStringLiteral("fakeftp")})
    {
        auto windows = std::make_unique<AddUrlsWindows>();
        Windows = windows.get();
        Scope.Windows = windows.get();
        Scope->SetWindowServices(std::move(windows));
        Downloads = Scope.Folder.path() + QStringLiteral("/dl/");
        QDir().mkpath(Downloads);
        Scope->Options->SetStr(optDownloadDir, Downloads);
    }

    TPluginDownload *add(const QString &url, const QString &file, const QString &referer, const QString &user,
                         const QString &password)
    {
        TPluginDownload *d = Scope->AddDownload(url, QString(), nullptr, QStringList(), nullptr);
        if (!d)
            return nullptr;
        if (!file.isEmpty())
            d->SetFileName(file);
        if (!referer.isEmpty())
            d->SetValue(QStringLiteral("referer"), referer);
        d->SetUser(user);
        d->SetPassword(password);
        return d;
    }
    QList<TPluginDownload *> downloads() const
    {
        QList<TPluginDownload *> out;
        for (qint64 serial : Scope->Downloads->serials())
            out << Scope->Downloads->find(serial);
        return out;
    }
    QString write(const QString &name, const QByteArray &data) const
    {
        const QString path = Scope.Folder.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(data);
        return path;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ControllerScope Scope;
    AddUrlsWindows *Windows = nullptr;
    QString Downloads;
};

bool sameEntry(const TListEntry &a, const TListEntry &b)
{
    return a.Url == b.Url && a.File == b.File && a.Referer == b.Referer && a.User == b.User
           && a.Password == b.Password && a.Http == b.Http;
}

// Closes every modal box that shows while it lives, counting them.
class ModalWatch
{
public:
    ModalWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++Shown;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            }
        });
        m_timer.start(10);
    }
    int Shown = 0;

private:
    QTimer m_timer;
};

QFile::Permissions ownerOnly()
{
    return QFile::ReadUser | QFile::WriteUser;
}

} // namespace

class TestListExchange : public QObject
{
    Q_OBJECT

private slots:
    // Export then import gives the same downloads back, in the two forms
    // that carry everything; the password is kept in its own field only and
    // the file is the user's alone.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("getright") << QStringLiteral("list.grx");
        QTest::newRow("xml") << QStringLiteral("list.xml");
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        Rig rig;
        rig.add(QStringLiteral("http://host/a.bin"), rig.Downloads + QStringLiteral("a.bin"),
                QStringLiteral("http://host/page.html"), QStringLiteral("ann"), QStringLiteral("p\"w;1"));
        rig.add(QStringLiteral("http://bob:secret@host/b.bin"), rig.Downloads + QStringLiteral("b b.bin"),
                QStringLiteral("http://other/x?y=1&z=<2>"), QStringLiteral("bob"), QStringLiteral("s&cret"));
        QList<TListEntry> before;
        for (TPluginDownload *d : rig.downloads())
            before << TListExchange::EntryOf(d);
        QCOMPARE(before.at(1).Url, QStringLiteral("http://bob@host/b.bin"));

        const QString file = rig.Scope.Folder.filePath(name);
        QString error;
        QVERIFY2(TListExchange::Export(file, before, &error), qPrintable(error));
        QCOMPARE(QFile::permissions(file) & 0x0777, ownerOnly());
        QVERIFY(!Rig::read(file).contains("secret@"));

        for (TPluginDownload *d : rig.downloads())
            d->Free();
        const TListExchange::TImportResult result = TListExchange::ImportFromFile(file);
        QVERIFY2(result.Error.isEmpty(), qPrintable(result.Error));
        QCOMPARE(result.Added, 2);
        QVERIFY(result.Urls.isEmpty());
        QVERIFY(rig.Windows->AddUrls.isEmpty());
        const QList<TPluginDownload *> after = rig.downloads();
        QCOMPARE(after.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const TListEntry entry = TListExchange::EntryOf(after.at(i));
            QVERIFY2(sameEntry(entry, before.at(i)), qPrintable(entry.Url + QLatin1Char(' ') + entry.File));
        }
    }

    void xmlListAddsAtOnce()
    {
        Rig rig;
        // Latin-1 as declared; a Download whose address no plug-in serves adds
        // nothing, and its keys go nowhere.
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Downloads>"
                               "<Download><Url>http://h/1.zip</Url><File>1.zip</File><User>J\xe9r\xf4me</User>"
                               "<Referer>http://h/</Referer></Download>"
                               "<Download><Url>gopher://h/x</Url><User>nobody</User></Download>"
                               "<Download><Url> ftp://h/2.zip?kind=1 </Url><Referer>http://not-for-ftp/</Referer>"
                               "<Pass>pw</Pass></Download>"
                               "<Download><Url>http://h/3.zip</Url></Download></Downloads>";
        const TListExchange::TImportResult result = TListExchange::ImportFromFile(rig.write("l.xml", xml));
        QVERIFY2(result.Error.isEmpty(), qPrintable(result.Error));
        QCOMPARE(result.Added, 3);
        QVERIFY(rig.Windows->AddUrls.isEmpty());
        const QList<TPluginDownload *> d = rig.downloads();
        QCOMPARE(d.size(), 3);
        QCOMPARE(d.at(0)->User.toString(), QStringLiteral("J\u00e9r\u00f4me"));
        QCOMPARE(d.at(0)->FileName.toString(), rig.Downloads + QStringLiteral("1.zip"));
        QCOMPARE(d.at(0)->GetValue(QStringLiteral("referer")), QStringLiteral("http://h/"));
        QCOMPARE(d.at(1)->Url, QStringLiteral("ftp://h/2.zip?kind=1"));
        QCOMPARE(d.at(1)->Password.toString(), QStringLiteral("pw"));
        QVERIFY(d.at(1)->GetValue(QStringLiteral("referer")).isEmpty());
        QVERIFY(d.at(2)->FileName.toString().isEmpty());
    }

    // Files that are not what they claim: nothing is added, and a file that
    // cannot be read says why.
    void brokenImports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("error");
        QTest::newRow("xml other root") << "a.xml" << QByteArray("<Options><Download><Url>http://h/a</Url></Download></Options>") << false;
        QTest::newRow("xml broken") << "b.xml" << QByteArray("<Downloads><Download><Url>http://h/a") << true;
        QTest::newRow("xml external entity")
            << "c.xml"
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                          "<Downloads><Download><Url>&e;</Url></Download></Downloads>")
            << false;
        QTest::newRow("getright binary") << "d.grx" << QByteArray("\x00\xff\xfeURL:\x00 \r\r\n\x01", 12) << false;
        QTest::newRow("getright lower-case keys") << "e.grx" << QByteArray("url: http://h/a\r\n URL: http://h/b\n") << false;
        QTest::newRow("list without addresses") << "f.lst" << QByteArray("mailto:a@b\nwww.host/x\n\n") << false;
        QTest::newRow("html without links") << "g.html" << QByteArray("<html><a href=\"javascript:x()\">x</a><a") << false;
        QTest::newRow("other extension") << "h.txt" << QByteArray("http://h/a\n") << false;
    }
    void brokenImports()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(bool, error);
        Rig rig;
        const TListExchange::TImportResult result = TListExchange::ImportFromFile(rig.write(name, data));
        QCOMPARE(result.Added, 0);
        QVERIFY(result.Urls.isEmpty());
        QCOMPARE(!result.Error.isEmpty(), error);
        QVERIFY(rig.downloads().isEmpty());
        QVERIFY(rig.Windows->AddUrls.isEmpty());
    }

    void unreadableImports()
    {
        Rig rig;
        // Missing, a folder, and a file past the size cap (sparse, so it
        // costs nothing).
        const QString folder = rig.Scope.Folder.filePath(QStringLiteral("folder.grx"));
        QVERIFY(QDir().mkpath(folder));
        const QString big = rig.write("big.lst", "http://h/a\n");
        QVERIFY(QFile::resize(big, TListExchange::MaxImportSize + 1));
        for (const QString &file : {rig.Scope.Folder.filePath(QStringLiteral("none.lst")), folder, big}) {
            const TListExchange::TImportResult result = TListExchange::ImportFromFile(file);
            QVERIFY2(result.Error.contains(file), qPrintable(file));
            QVERIFY(result.Urls.isEmpty());
        }
        QVERIFY(rig.Windows->AddUrls.isEmpty());

        // From the menu the reason is shown.
        ChooserScope chooser;
        chooser->answer(big);
        TListExchange exchange(nullptr);
        exchange.ImportFile(3);
        QCOMPARE(rig.Windows->Messages.size(), 1);
        QVERIFY(rig.Windows->Messages.constFirst().contains(QStringLiteral("larger than")));
    }

    // Plain lists and pages go to the Add URLs dialog as a "$" list whose
    // first entry is the referring page.
    void addressListsOfferedInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("urls");
        const QStringList five = {"http://h/1", "HTTP://h/2", "http://h/3?a=1,b", "http://h/4 x", "http://h/5"};
        QTest::newRow("list") << "a.lst"
                              << QByteArray("\xEF\xBB\xBFhttp://h/1\r\nHTTP://h/2\r\nmailto:x@h\r\nhttp://h/3?a=1,b\n"
                                            "http://h/4 x\nhttp://h/5")
                              << five;
        QTest::newRow("url file, other schemes") << "b.URL"
                                                 << QByteArray("https://h/s\nftp://h/f\nfile:///etc/passwd\n x://h\n")
                                                 << QStringList{"https://h/s", "ftp://h/f"};
        QTest::newRow("page") << "c.shtml"
                              << QByteArray("<html><a href=\"http://h/1\">1</a><img src=\"https://h/i.png\">"
                                            "<a href=\"mailto:a@h\">m</a><a href=\"rel.html\">r</a>"
                                            "<a href='ftp://h/f'>f</a></html>")
                              << QStringList{"http://h/1", "https://h/i.png", "ftp://h/f"};
    }
    void addressListsOfferedInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, urls);
        Rig rig;
        const TListExchange::TImportResult result = TListExchange::ImportFromFile(rig.write(name, data));
        QCOMPARE(result.Urls, urls);
        QCOMPARE(result.Added, 0);
        QCOMPARE(rig.Windows->AddUrls.size(), 1);
        QCOMPARE(rig.Windows->AddUrls.constFirst(),
                 QLatin1Char('$') + CommaText::join(QStringList{QString(Strings::SiteUrl)} + urls));
        QVERIFY(rig.downloads().isEmpty());
    }

    void getrightLines()
    {
        Rig rig;
        const QString longName = QString(300, QLatin1Char('n'));
        const QByteArray grx = "File: /stray.bin\r\nUser: stray\r\n"
                               "URL:  http://h/a.bin  \r\nFile: a.bin\r\nSourcePageURL: http://h/\r\nuser: ignored\r\n"
                               "User:  ann \r\nPassPlain: pw\r\n"
                               "URL: gopher://h/x\r\nUser: lost\r\nFile: lost.bin\r\n"
                               "URL: ftp://h/b.bin?kind=1\r\nSourcePageURL: http://h/\r\n"
                               "URL: http://h/c.bin\r\nSourcePageURL: http://h/"
                               + longName.toUtf8() + "\r\n";
        const TListExchange::TImportResult result = TListExchange::ImportFromFile(rig.write("g.grx", grx));
        QCOMPARE(result.Added, 3);
        const QList<TPluginDownload *> d = rig.downloads();
        QCOMPARE(d.size(), 3);
        QCOMPARE(d.at(0)->Url, QStringLiteral("http://h/a.bin"));
        QCOMPARE(d.at(0)->FileName.toString(), rig.Downloads + QStringLiteral("a.bin"));
        QCOMPARE(d.at(0)->GetValue(QStringLiteral("referer")), QStringLiteral("http://h/"));
        QCOMPARE(d.at(0)->User.toString(), QStringLiteral("ann"));
        QCOMPARE(d.at(0)->Password.toString(), QStringLiteral("pw"));
        QVERIFY(d.at(1)->GetValue(QStringLiteral("referer")).isEmpty());
        QVERIFY(d.at(1)->User.toString().isEmpty());
        QCOMPARE(d.at(2)->GetValue(QStringLiteral("referer")),
                 (QStringLiteral("http://h/") + longName).left(TListExchange::MaxValueLength));
    }

    // A file name from the list never points outside the download folder.
    void hostileFileNames_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");  // relative to the download folder; empty: left alone
        QTest::newRow("absolute") << "/home/u/.bashrc" << ".bashrc";
        QTest::newRow("dot-dot") << "../../Plugins/libx.so" << "libx.so";
        QTest::newRow("windows path") << "C:\\x\\y.exe" << "y.exe";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only dots") << "a/.." << "";
        QTest::newRow("trailing separator") << "/etc/" << "";
    }
    void hostileFileNames()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Rig rig;
        for (const QString &form : {QStringLiteral("grx"), QStringLiteral("xml")}) {
            const QByteArray data = form == QLatin1String("grx")
                                        ? ("URL: http://h/a\nFile: " + value.toUtf8() + "\n")
                                        : ("<Downloads><Download><Url>http://h/a</Url><File>" + value.toUtf8()
                                           + "</File></Download></Downloads>");
            QCOMPARE(TListExchange::ImportFromFile(rig.write("hostile." + form, data)).Added, 1);
            TPluginDownload *d = rig.downloads().constLast();
            QCOMPARE(d->FileName.toString(), expected.isEmpty() ? QString() : rig.Downloads + expected);
            d->Free();
        }
        // A link in the folder that leads out is refused too.
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), rig.Downloads + QStringLiteral("link")));
        QCOMPARE(TListExchange::ConfinedFileName(QStringLiteral("x/link"), rig.Downloads), QString());
    }

    // Every field quoted, inner quotes doubled, ";" between them: FTP lines
    // end with the fourth field's ";", HTTP lines add the referer.
    void csvReadsBack()
    {
        const QList<TListEntry> entries = {
            {QStringLiteral("ftp://h/f.bin"), QStringLiteral("/d/f \"1\";2.bin"), QString(), QStringLiteral("u;1"),
             QStringLiteral("p\"w"), false},
            {QStringLiteral("http://h/a.bin"), QStringLiteral("/d/a.bin"), QStringLiteral("http://h/p?a=1;b=\"2\""),
             QString(), QString(), true},
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.csv"));
        QString error;
        QVERIFY2(TListExchange::Export(file, entries, &error), qPrintable(error));
        const QByteArray text = Rig::read(file);
        QVERIFY(text.startsWith("\"ftp://h/f.bin\";\"/d/f \"\"1\"\";2.bin\";\"u;1\";\"p\"\"w\";\r\n"));
        QCOMPARE(QFile::permissions(file) & 0x0777, ownerOnly());

        QProcess python;
        python.start(QStringLiteral(SIVANO_SYSTEM_PYTHON),
                     {QStringLiteral("-c"), QStringLiteral("import csv,sys,json\n"
                                                           "rows=list(csv.reader(open(sys.argv[1],newline=''),delimiter=';'))\n"
                                                           "print(json.dumps(rows))"),
                      file});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QByteArray rows = python.readAllStandardOutput().trimmed();
        QCOMPARE(rows, QByteArray("[[\"ftp://h/f.bin\", \"/d/f \\\"1\\\";2.bin\", \"u;1\", \"p\\\"w\", \"\"], "
                                  "[\"http://h/a.bin\", \"/d/a.bin\", \"\", \"\", \"http://h/p?a=1;b=\\\"2\\\"\"]]"));
    }

    // The name's extension picks the writer; anything unknown is a plain
    // list. No address carries its password, and only the forms with a
    // password field hold one.
    void formsByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("txt") << "list.txt" << QByteArray("http://u@h/a.bin\r\nftp://h/f\r\n");
        QTest::newRow("lst") << "list.LST" << QByteArray("http://u@h/a.bin\r\nftp://h/f\r\n");
        QTest::newRow("no extension") << "list" << QByteArray("http://u@h/a.bin\r\nftp://h/f\r\n");
        QTest::newRow("grx") << "list.grx"
                             << QByteArray("URL: http://u@h/a.bin\r\nFile: /d/a.bin\r\nSourcePageURL: http://h/\r\n"
                                           "User: u\r\nPassPlain: pw\r\nURL: ftp://h/f\r\nFile: /d/x y\r\n");
    }
    void formsByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        Rig rig;
        rig.add(QStringLiteral("http://u:pw@h/a.bin"), QStringLiteral("/d/a.bin"), QStringLiteral("http://h/"),
                QStringLiteral("u"), QStringLiteral("pw"));
        rig.add(QStringLiteral("ftp://h/f?kind=1"), QStringLiteral("/d/x\ny"), QString(), QString(), QString())
            ->Url = QStringLiteral("ftp://h/f");
        QList<TListEntry> entries;
        for (TPluginDownload *d : rig.downloads())
            entries << TListExchange::EntryOf(d);
        const QString file = rig.Scope.Folder.filePath(name);
        QVERIFY(TListExchange::Export(file, entries, nullptr));
        QCOMPARE(Rig::read(file), expected);
        QCOMPARE((QFile::permissions(file) & 0x0777) == ownerOnly(), expected.contains("PassPlain"));
    }

    // Nothing in a value can open a tag; only web and FTP addresses become
    // links, and the password stays out of the page.
    void htmlPageIsInert()
    {
        const QList<TListEntry> entries = {
            {QStringLiteral("http://h/\"><script>alert(1)</script>"), QStringLiteral("/d/<b>x</b>.bin"),
             QStringLiteral("javascript:alert(2)"), QStringLiteral("<i>u</i>"), QStringLiteral("pw1"), true},
            {QStringLiteral("ftp://h/f\u00e9.bin"), QString(), QString(), QString(), QString(), false},
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.html"));
        QVERIFY(TListExchange::Export(file, entries, nullptr));
        QVERIFY((QFile::permissions(file) & 0x0777) != ownerOnly());
        const QByteArray page = Rig::read(file);
        QVERIFY(!page.contains("pw1"));
        QVERIFY(!page.contains("%downloads%"));
        QVERIFY(page.contains("Sivano Downloads"));

        QXmlStreamReader xml(page);
        QStringList elements;
        QStringList hrefs;
        QString text;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                elements << xml.name().toString();
                if (xml.name() == QLatin1String("a"))
                    hrefs << xml.attributes().value(QStringLiteral("href")).toString();
            } else if (xml.isCharacters()) {
                text += xml.text();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(!elements.contains(QStringLiteral("script")));
        QVERIFY(!elements.contains(QStringLiteral("i")));
        QCOMPARE(hrefs.mid(0, 3), (QStringList{QStringLiteral("http://h/\"><script>alert(1)</script>"),
                                     QStringLiteral("file:///d/%3Cb%3Ex%3C/b%3E.bin"), QStringLiteral("ftp://h/f\u00e9.bin")}));
        QVERIFY(text.contains(QStringLiteral("Referer: javascript:alert(2)")));
        QVERIFY(text.contains(QStringLiteral("Login: <i>u</i>")));
        QVERIFY(text.contains(QStringLiteral("<b>x</b>.bin")));
    }

    void unwritableExportIsReported()
    {
        // A name that is a folder, and a folder that is not there.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("taken.grx"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString &file : {folder, dir.filePath(QStringLiteral("none/out.csv"))}) {
            QString error;
            QVERIFY(!TListExchange::Export(file, {TListEntry()}, &error));
            QVERIFY2(error.contains(file), qPrintable(error));
        }
        QVERIFY(QFileInfo(folder).isDir());
    }
};

// The commands in the main window.
class TestListExchangeWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void exportFromTheShownList()
    {
        Rig rig;
        TfoMain window;
        window.FormCreate();
        rig.add(QStringLiteral("http://h/a.bin"), rig.Downloads + QStringLiteral("a.bin"), QString(), QString(),
                QString());
        rig.add(QStringLiteral("http://h/b.bin"), rig.Downloads + QStringLiteral("b.bin"), QString(), QString(),
                QString());
        rig.add(QStringLiteral("ftp://h/c.bin?kind=1"), QString(), QString(), QString(), QString());
        window.Pages()->setCurrentIndex(TfoMain::HttpSheet);
        TDownloadTree *http = window.DownloadViews()->HttpTree();
        QCOMPARE(http->Model()->rowCount(), 2);
        http->selectAll();
        ChooserScope chooser;
        const QString file = rig.Scope.Folder.filePath(QStringLiteral("out"));
        chooser->answer(file + QStringLiteral(".grx"));
        bool asked = false;
        answerNextDialog([&asked](QDialog *box) {
            asked = box->windowTitle() == Strings::SaveOpenTitle;
            box->reject();
        });
        window.Action(TActionId::actExportGetright)->trigger();
        QVERIFY(asked);
        QCOMPARE(chooser->Boxes.size(), 1);
        QCOMPARE(chooser->Boxes.constFirst().Kind, QStringLiteral("save"));
        QCOMPARE(chooser->Boxes.constFirst().Request.FilterIndex, 2);
        QCOMPARE(chooser->Boxes.constFirst().Request.DefaultSuffix, QStringLiteral("lst"));
        QVERIFY(chooser->Boxes.constFirst().Request.FileName.isEmpty());
        QCOMPARE(Rig::read(file + QStringLiteral(".grx")),
                 QByteArray("URL: http://h/a.bin\r\nFile: ") + rig.Downloads.toUtf8()
                     + "a.bin\r\nSourcePageURL: \r\nURL: http://h/b.bin\r\nFile: " + rig.Downloads.toUtf8()
                     + "b.bin\r\nSourcePageURL: \r\n");

        // An unwritable file: the reason, and no question.
        chooser->answer(QStringLiteral("/nonexistent-folder/out.xml"));
        {
            ModalWatch watch;
            window.Action(TActionId::actExportXml)->trigger();
            QTest::qWait(50);
            QCOMPARE(watch.Shown, 0);
        }
        QCOMPARE(rig.Windows->Messages.size(), 1);
        QVERIFY(rig.Windows->Messages.constFirst().contains(QStringLiteral("/nonexistent-folder/out.xml")));

        // Yes opens the file.
        TListExchange *exchange = window.findChild<TListExchange *>();
        QVERIFY(exchange);
        QStringList opened;
        exchange->OpenFile = [&opened](const QString &name) { opened << name; };
        chooser->answer(file + QStringLiteral(".html"));
        answerNextDialog([](QDialog *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
        window.Action(TActionId::actExportHtml)->trigger();
        QCOMPARE(opened, QStringList{file + QStringLiteral(".html")});
        QCOMPARE(chooser->Boxes.constLast().Request.FilterIndex, 1);
    }

    // The Export menu is offered only in the HTTP and FTP lists with a
    // selection; the All list holds every kind and exports nothing.
    void exportMenuFollowsTheList()
    {
        Rig rig;
        TfoMain window;
        window.FormCreate();
        rig.add(QStringLiteral("http://h/a.bin"), QString(), QString(), QString(), QString());
        window.DownloadViews()->HttpTree()->selectAll();
        window.DownloadViews()->AllTree()->selectAll();
        QMenu *file = window.Menu(QStringLiteral("mnuFile"));
        QMenu *exportMenu = window.Menu(QStringLiteral("mnuExport"));
        const auto shown = [&](TfoMain::TPage page) {
            window.Pages()->setCurrentIndex(page);
            QMetaObject::invokeMethod(file, "aboutToShow");
            return exportMenu->isEnabled();
        };
        QVERIFY(shown(TfoMain::HttpSheet));
        QVERIFY(!shown(TfoMain::AllSheet));
        QVERIFY(!shown(TfoMain::FtpSheet));

        // The action reached another way does nothing there either.
        window.Pages()->setCurrentIndex(TfoMain::AllSheet);
        ChooserScope chooser;
        window.Action(TActionId::actExportList)->trigger();
        QVERIFY(chooser->Boxes.isEmpty());
    }

    void importPreselectsItsFilter()
    {
        Rig rig;
        TfoMain window;
        ChooserScope chooser;
        const QStringList actions = {"actImportHtml", "actImportXML", "actImportList", "actImportGetright"};
        for (const QString &name : actions)
            window.findChild<QAction *>(name, Qt::FindDirectChildrenOnly)->trigger();
        QCOMPARE(chooser->Boxes.size(), 4);
        QList<int> filters;
        for (const ScriptedChooser::Box &box : chooser->Boxes) {
            QCOMPARE(box.Kind, QStringLiteral("open"));
            QCOMPARE(box.Request.Filters, TListExchange::ImportFilters());
            filters << box.Request.FilterIndex;
        }
        QCOMPARE(filters, (QList<int>{4, 1, 3, 2}));
        QCOMPARE(TListExchange::ImportFilters().constFirst(), QStringLiteral("All Supported Types (*.grx *.lst *.url *.xml)"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestListExchange test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestListExchangeWindow test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_listexchange.moc"
