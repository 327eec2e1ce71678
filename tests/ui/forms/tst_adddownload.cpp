/*
 * Tests TfoAddDownload: the file name and category choice, recent folders, logins remembered
 * within one run, the parameter round trip, the exec results, mirror search and its caps, ping
 * timing and sorting, teardown while work is pending, and the real IcmpPinger. Most tests go
 * through Rig. Rig swaps the global SivanoCore for a FakeSivanoCore, so a search becomes a
 * FakeDownload that the test completes by hand. It also gives the dialog a FakeIcmpPinger whose
 * replies the test issues one at a time. TfoAddDownload keeps static state, the remembered logins
 * and the search addresses, so Rig clears or restores it on both ends to keep tests from seeing
 * each other's data.
 */
#include "base/commatext.h"
#include "common/controllerscope.h"
#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/modalanswer.h"
#include "common/scriptedchooser.h"
#include "common/testserver.h"
#include "core/engine/historycats.h"
#include "core/options.h"
#include "core/sivano.h"
#include "core/strings.h"
#include "common/fakeicmppinger.h"
#include "ui/forms/adddownload.h"
#include "ui/uiwindowservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// A dialog with a fake echo timer, and the host interface swapped for a
// fake whose direct downloads the test completes.
class Rig
{
public:
    // With fakeHost false the real core stays, m_realCore stays null, and the destructor leaves
    // SivanoCore alone.
    explicit Rig(bool fakeHost = true)
    {
        if (fakeHost) {
            m_realCore = SivanoCore;
            SivanoCore = &Host;
        }
        // UrlPasses is static and outlives each dialog (loginsOfThisRun relies on that). It is
        // cleared so logins recorded by earlier tests are not offered.
        TfoAddDownload::UrlPasses().clear();
    }
    ~Rig()
    {
        delete Dialog;
        if (m_realCore)
            SivanoCore = m_realCore;
        TfoAddDownload::UrlPasses().clear();
        // searchResults replaces the search addresses, so the two built-in ones are put back for
        // later tests.
        TfoAddDownload::SetSearchAddresses({QLatin1String(TfoAddDownload::FileSearchAddress),
                                            QLatin1String(TfoAddDownload::FtpSearchAddress)});
    }
    TfoAddDownload *open(const QString &url = QStringLiteral("http://origin.test/pub/a.zip"),
                         const QString &file = QStringLiteral("/dl/a.zip"))
    {
        // Each call makes a new dialog and pinger and overwrites Dialog. A caller opening twice
        // must delete the previous dialog itself, as the lambdas in loginsOfThisRun do, because
        // the destructor deletes only the last one.
        Dialog = new TfoAddDownload;
        Pinger = new FakeIcmpPinger;
        Dialog->SetPinger(Pinger);
        Dialog->setUrl(url);
        Dialog->SetFileName(file);
        return Dialog;
    }
    template<class T>
    T *child(const char *name) const
    {
        return Dialog->findChild<T *>(QLatin1String(name));
    }
    QTreeWidget *mirrors() const { return child<QTreeWidget>("MirrorsList"); }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < mirrors()->topLevelItemCount(); ++i)
            out.append(mirrors()->topLevelItem(i)->text(0) + QLatin1Char(' ') + mirrors()->topLevelItem(i)->text(1));
        return out;
    }
    // Searches and answers the search with page.
    void search(const QByteArray &page)
    {
        // Clicking Search starts a direct download on the fake host. Completing the last one hands
        // page to the dialog, which parses it before this returns. A failing QVERIFY here leaves
        // only this helper, not the test.
        child<QPushButton>("SearchButton")->click();
        QVERIFY(!Host.directDownloads.isEmpty());
        Host.directDownloads.last()->ReportComplete(page);
    }
    TSHistoryCategory *addCategory(const QString &name, const QString &extensions, const QString &dir)
    {
        // Categories are appended in call order, and that order decides which matching category
        // wins.
        TSHistoryCategory *category = Scope->HistoryCats->Add();
        category->Name = name;
        category->Extensions = extensions;
        category->Dir = dir;
        return category;
    }

    ControllerScope Scope;
    FakeSivanoCore Host;
    TfoAddDownload *Dialog = nullptr;
    FakeIcmpPinger *Pinger = nullptr;

private:
    TSivanoCore *m_realCore = nullptr;
};

QByteArray linksPage(const QStringList &links)
{
    // Each link becomes one anchor on its own line, which is what the search parser reads.
    QByteArray page = "<html><body>";
    for (const QString &link : links)
        page += "<a href=\"" + link.toUtf8() + "\">x</a>\n";
    return page + "</body></html>";
}

} // namespace

class TestAddDownload : public QObject
{
    Q_OBJECT

private slots:
    void fileNameAndCategory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("category");
        QTest::newRow("folder gets index.htm") << QStringLiteral("/dl/sub/") << QString()
                                               << QStringLiteral("/dl/sub/index.htm") << QString();
        QTest::newRow("category with folder moves the file")
            << QStringLiteral("/dl/a.ZIP") << QStringLiteral("/zips") << QStringLiteral("/zips/a.ZIP")
            << QStringLiteral("Archives");
        QTest::newRow("category without folder only selects")
            << QStringLiteral("/dl/a.ZIP") << QString() << QStringLiteral("/dl/a.ZIP") << QStringLiteral("Archives");
        QTest::newRow("no matching category") << QStringLiteral("/dl/a.txt") << QStringLiteral("/zips")
                                              << QStringLiteral("/dl/a.txt") << QString();
    }
    void fileNameAndCategory()
    {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QFETCH(QString, file);
        QFETCH(QString, category);
        Rig rig;
        rig.addCategory(QStringLiteral("Music"), QStringLiteral(".mp3"), QStringLiteral("/music"));
        rig.addCategory(QStringLiteral("Archives"), QStringLiteral(".zip,.rar"), dir);
        // Later categories are not looked at.
        rig.addCategory(QStringLiteral("Other"), QStringLiteral(".zip"), QStringLiteral("/other"));
        auto *dialog = rig.open(QStringLiteral("http://h.test/a"), path);
        QCOMPARE(dialog->FilePath(), file);
        QCOMPARE(rig.child<QComboBox>("FileBox")->currentText(), file);
        QCOMPARE(rig.child<QComboBox>("CategoryBox")->currentText(), category);
        // After SetFileName the dialog no longer reports that it has no file.
        QVERIFY(!dialog->NoFileYet());
        TDownloadOptions options;
        dialog->GetParams(options);
        QCOMPARE(options.Category, category);
    }

    void categoriesAndPickedCategory()
    {
        {
            Rig rig;
            rig.open();
            QVERIFY(!rig.child<QComboBox>("CategoryBox")->isEnabled());
            TDownloadOptions options;
            rig.Dialog->GetParams(options);
            QCOMPARE(options.Category, QString());
        }
        Rig rig;
        rig.addCategory(QStringLiteral("Video"), QStringLiteral(".avi"), QStringLiteral("/video"));
        rig.open(QStringLiteral("http://h.test/a.zip"), QStringLiteral("/dl/a.zip"));
        auto *box = rig.child<QComboBox>("CategoryBox");
        // The box holds a blank first entry plus the one category.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QString());
        box->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to act like a
        // user pick. The pick moves the file into the category's folder and keeps its name.
        emit box->activated(1);
        QCOMPARE(rig.Dialog->FilePath(), QStringLiteral("/video/a.zip"));
        QCOMPARE(rig.child<QComboBox>("FileBox")->currentText(), QStringLiteral("/video/a.zip"));
    }

    void recentFolders()
    {
        Rig rig;
        QTemporaryDir root;
        QStringList folders;
        for (int i = 1; i <= 10; ++i)
            folders.append(root.filePath(QStringLiteral("f%1").arg(i)));
        // optDownloadPaths holds the folders as comma text.
        rig.Scope->Options->SetStr(optDownloadPaths, CommaText::join(folders));
        rig.open(QStringLiteral("http://h.test/a.zip"), folders.first() + QStringLiteral("/a.zip"));
        auto *box = rig.child<QComboBox>("FileBox");
        QCOMPARE(box->count(), 10);

        // ChooserScope replaces the file chooser with a scripted one that answers with chosen and
        // records each request.
        ChooserScope chooser;
        const QString chosen = root.filePath(QStringLiteral("new/b.zip"));
        chooser->answer(chosen);
        rig.child<QToolButton>("FileBoxButton")->click();
        QCOMPARE(chooser->Boxes.size(), 1);
        const FileRequest request = chooser->Boxes.first().Request;
        QCOMPARE(request.Folder, folders.first());
        QCOMPARE(request.FileName, QStringLiteral("a.zip"));
        // The request starts in the current file's folder, with its name and a filter built from
        // its extension.
        QCOMPARE(request.Filters, QStringList{QStringLiteral("*.zip (*.zip)")});
        QCOMPARE(box->currentText(), chosen);
        QCOMPARE(rig.Dialog->FilePath(), chosen);
        QCOMPARE(box->count(), 10);
        QCOMPARE(box->itemText(0), root.filePath(QStringLiteral("new")));
        QVERIFY(box->findText(folders.last()) < 0);
        const QStringList stored = CommaText::split(rig.Scope->Options->GetStr(optDownloadPaths));
        QCOMPARE(stored.size(), 10);
        QCOMPARE(stored.first(), root.filePath(QStringLiteral("new")));

        // Picking a recent folder keeps the file name, written by the timer.
        emit box->activated(3);
        QTRY_COMPARE(box->currentText(), box->itemText(3) + QStringLiteral("/b.zip"));
    }

    void loginsOfThisRun()
    {
        Rig rig;
        auto typed = [&rig](const QString &url, const QString &login, const QString &password) {
            auto *dialog = rig.open(url);
            dialog->findChild<QLineEdit *>(QStringLiteral("Login"))->setText(login);
            dialog->findChild<QLineEdit *>(QStringLiteral("Password"))->setText(password);
            TDownloadOptions options;
            dialog->GetParams(options);
            // GetParams is where the typed pair is recorded, so the dialog is dropped only after
            // it.
            delete rig.Dialog;
            rig.Dialog = nullptr;
        };
        auto offered = [&rig](const QString &url) {
            auto *dialog = rig.open(url);
            const QString pair = rig.child<QLineEdit>("Login")->text() + QLatin1Char('/')
                                 + rig.child<QLineEdit>("Password")->text();
            delete dialog;
            rig.Dialog = nullptr;
            return pair;
        };
        typed(QStringLiteral("http://h.test/a.zip"), QStringLiteral("first"), QStringLiteral("one"));
        typed(QStringLiteral("http://h.test/b.zip"), QStringLiteral("second"), QStringLiteral("two"));
        QCOMPARE(offered(QStringLiteral("http://H.test:80/c.zip")), QStringLiteral("first/one"));
        QCOMPARE(offered(QStringLiteral("ftp://h.test/c.zip")), QStringLiteral("/"));
        QCOMPARE(offered(QStringLiteral("http://h.test:8080/c.zip")), QStringLiteral("/"));
        typed(QStringLiteral("ftp://h.test/a.zip"), QStringLiteral("ftpuser"), QStringLiteral("x"));
        QCOMPARE(offered(QStringLiteral("ftp://h.test/d.zip")), QStringLiteral("ftpuser/x"));
        QCOMPARE(offered(QStringLiteral("http://h.test/d.zip")), QStringLiteral("first/one"));
        // Fields the caller filled are not overwritten.
        auto *dialog = rig.open(QStringLiteral("about:blank"));
        TDownloadOptions preset;
        preset.Login = QStringLiteral("mine");
        dialog->SetParams(preset);
        dialog->setUrl(QStringLiteral("http://h.test/e.zip"));
        QCOMPARE(rig.child<QLineEdit>("Login")->text(), QStringLiteral("mine"));
        // The password stays empty even though a pair with a password is stored. A login set
        // beforehand keeps both fields from being filled.
        QCOMPARE(rig.child<QLineEdit>("Password")->text(), QString());
    }

    void priorityAndRecord()
    {
        Rig rig;
        auto *dialog = rig.open(QStringLiteral("ftp://h.test/pub/a.zip"), QStringLiteral("/dl/a.zip"));
        auto *priority = rig.child<QComboBox>("Priority");
        // A new dialog shows Normal. Priority 3 shows Normal too. Priority 100 lands on the same
        // index as 5, so values past the list end stop at that index.
        QCOMPARE(priority->currentText(), QStringLiteral("Normal"));
        dialog->SetPriority(5);
        dialog->SetPriority(100);
        QCOMPARE(priority->currentIndex(), 4);
        dialog->SetPriority(3);
        QCOMPARE(priority->currentText(), QStringLiteral("Normal"));
        QVERIFY(rig.child<QPushButton>("MirrorButton")->isEnabled());

        TDownloadOptions in;
        in.Login = QStringLiteral("u");
        in.Password = QStringLiteral("p");
        in.Referer = QStringLiteral("http://ref.test/");
        in.AutoStart = false;
        in.AutoExecute = true;
        dialog->SetParams(in);
        dialog->SetPriority(1);
        // The checkbox is disabled, so checking it leaves Remember at 0. Once it is enabled, the
        // same check gives 1.
        QVERIFY(!rig.child<QCheckBox>("UseSameParams")->isEnabled());
        rig.child<QCheckBox>("UseSameParams")->setChecked(true);
        TDownloadOptions out;
        dialog->GetParams(out);
        QCOMPARE(out.Remember, quint8(0));
        dialog->setUseSameParamsEnabled(true);
        rig.search(linksPage({QStringLiteral("ftp://m1.test/x/a.zip"), QStringLiteral("ftp://m2.test/y/a.zip")}));
        // Only the checked row goes into Mirrors.
        rig.mirrors()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        dialog->GetParams(out);
        QCOMPARE(out.Remember, quint8(1));
        QCOMPARE(out.FileName, QStringLiteral("/dl/a.zip"));
        QCOMPARE(out.Login, QStringLiteral("u"));
        QCOMPARE(out.Password, QStringLiteral("p"));
        QCOMPARE(out.Referer, QStringLiteral("http://ref.test/"));
        QCOMPARE(dialog->referer(), QStringLiteral("http://ref.test/"));
        QCOMPARE(out.Priority, quint8(1));
        QCOMPARE(out.AutoStart, false);
        QCOMPARE(out.AutoExecute, true);
        QCOMPARE(out.Mirrors, QStringLiteral("ftp://m2.test/y/a.zip"));

        auto *mirror = rig.child<QPushButton>("MirrorButton");
        mirror->click();
        // The button toggles its text between the options and mirrors labels on each click. A news
        // address disables it, while the ftp address left it enabled.
        QCOMPARE(mirror->text(), Strings::AddOptions);
        mirror->click();
        QCOMPARE(mirror->text(), Strings::AddMirrors);
        dialog->setUrl(QStringLiteral("news://h.test/group"));
        QVERIFY(!mirror->isEnabled());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << QStringLiteral("OkButton") << 1;
        QTest::newRow("cancel") << QStringLiteral("CancelButton") << 2;
        QTest::newRow("ignore") << QStringLiteral("IgnoreButton") << 5;
        QTest::newRow("window closed") << QString() << 2;
    }
    void answers()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        Rig rig;
        auto *dialog = rig.open();
        answerNextDialog([button](QDialog *shown) {
            if (button.isEmpty())
                shown->close();
            else
                shown->findChild<QPushButton *>(button)->click();
        });
        QCOMPARE(dialog->exec(), answer);
    }

    void searchResults_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("blanks")
            << QStringLiteral("http://o.test/my%20file.zip") << QStringLiteral("/dl/my file.zip")
            << QStringList{QStringLiteral("http://m.test/my%20file.zip"), QStringLiteral("http://n.test/myfile.zip")}
            << QStringLiteral("my%20file.zip") << QStringList{QStringLiteral("http://m.test/my%20file.zip")};
        QTest::newRow("ampersand and hash")
            << QStringLiteral("http://o.test/a&b") << QStringLiteral("/dl/a&b#1.zip")
            << QStringList{QStringLiteral("https://m.test/d/a&b#1.zip"), QStringLiteral("http://m.test/d/a&b")}
            << QStringLiteral("a%26b%231.zip") << QStringList{};
        QTest::newRow("https mirror for http, other schemes not")
            << QStringLiteral("http://o.test/a.zip") << QStringLiteral("/dl/a.zip")
            << QStringList{QStringLiteral("https://s.test/a.zip"), QStringLiteral("ftp://f.test/a.zip"),
                           QStringLiteral("/relative/a.zip")}
            << QStringLiteral("a.zip") << QStringList{QStringLiteral("https://s.test/a.zip")};
        QTest::newRow("ftp prefix")
            << QStringLiteral("ftp://o.test/pub/a.zip") << QStringLiteral("/dl/a.zip")
            << QStringList{QStringLiteral("http://h.test/a.zip"), QStringLiteral("ftp://f.test/x/a.zip")}
            << QStringLiteral("a.zip") << QStringList{QStringLiteral("ftp://f.test/x/a.zip")};
        QTest::newRow("doubles and the address itself")
            << QStringLiteral("http://o.test/a.zip") << QStringLiteral("/dl/a.zip")
            << QStringList{QStringLiteral("http://o.test/a.zip"), QStringLiteral("http://m.test/a.zip"),
                           QStringLiteral("http://m.test/a.zip"), QStringLiteral("http://m.test/A.zip")}
            << QStringLiteral("a.zip") << QStringList{QStringLiteral("http://m.test/a.zip")};
    }
    void searchResults()
    {
        QFETCH(QString, url);
        QFETCH(QString, file);
        QFETCH(QStringList, links);
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        Rig rig;
        TfoAddDownload::SetSearchAddresses({QStringLiteral("http://search.test/s?file=%file%&x=%file%")});
        rig.open(url, file);
        // The name with "#" is taken from the box as typed.
        if (file.contains(QLatin1Char('#'))) {
            rig.child<QComboBox>("FileBox")->setEditText(file);
            links = {QStringLiteral("https://m.test/d/") + QStringLiteral("a&b#1.zip")};
        }
        rig.search(linksPage(links));
        QCOMPARE(rig.Host.directDownloads.last()->Url,
                 QStringLiteral("http://search.test/s?file=") + query + QStringLiteral("&x=%file%"));
        QStringList got;
        for (int i = 0; i < rig.mirrors()->topLevelItemCount(); ++i) {
            // Every new row starts untimed and unchecked.
            QCOMPARE(rig.mirrors()->topLevelItem(i)->text(1), QStringLiteral("-"));
            QCOMPARE(rig.mirrors()->topLevelItem(i)->checkState(0), Qt::Unchecked);
            got.append(rig.mirrors()->topLevelItem(i)->text(0));
        }
        QCOMPARE(got, rows);
    }

    void searchCaps()
    {
        Rig rig;
        rig.open(QStringLiteral("http://o.test/a.zip"), QStringLiteral("/dl/a.zip"));
        QStringList links;
        for (int i = 0; i < 150; ++i)
            links.append(QStringLiteral("http://m%1.test/a.zip").arg(i));
        rig.search(linksPage(links));
        // 150 matching links still give only MaxMirrorRows rows.
        QCOMPARE(rig.mirrors()->topLevelItemCount(), TfoAddDownload::MaxMirrorRows);
        // A link past the page cap is never read.
        Rig big;
        big.open(QStringLiteral("http://o.test/a.zip"), QStringLiteral("/dl/a.zip"));
        QByteArray page = linksPage({QStringLiteral("http://early.test/a.zip")});
        // Padding of exactly MaxSearchPageBytes spaces pushes the second link past the page cap.
        page += QByteArray(TfoAddDownload::MaxSearchPageBytes, ' ');
        page += linksPage({QStringLiteral("http://late.test/a.zip")});
        big.search(page);
        QCOMPARE(big.rows(), QStringList{QStringLiteral("http://early.test/a.zip -")});
        // A page that grows past the cap is stopped while it downloads.
        big.child<QPushButton>("SearchButton")->click();
        FakeDownload *job = big.Host.directDownloads.last();
        // Progress past the cap stops the download and drops the dialog's notifier before the page
        // completes.
        job->ReportProgress(TfoAddDownload::MaxSearchPageBytes + 1, 0);
        QVERIFY(job->Commands.contains(dcStop));
        QVERIFY(!big.Dialog->SearchNotifier());
    }

    void timingAndSorting()
    {
        Rig rig;
        rig.open(QStringLiteral("http://o.test/a.zip"), QStringLiteral("/dl/a.zip"));
        rig.search(linksPage({QStringLiteral("http://a.test/a.zip"), QStringLiteral("http://b.test:8080/a.zip"),
                              QStringLiteral("http://c.test/a.zip")}));
        QCOMPARE(rig.Pinger->Hosts, QStringList{QStringLiteral("a.test")});
        rig.Pinger->reply(40);
        QCOMPARE(rig.Pinger->Hosts.last(), QStringLiteral("b.test"));
        rig.Pinger->fail();
        rig.Pinger->reply(15);
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("http://c.test/a.zip 15"), QStringLiteral("http://a.test/a.zip 40"),
                                          QStringLiteral("http://b.test:8080/a.zip -")}));
        QVERIFY(!rig.Dialog->Pinging());

        // A second search with the other service adds only new rows, times
        // only those and sorts everything again.
        rig.child<QComboBox>("SearchBox")->setCurrentIndex(1);
        rig.search(linksPage({QStringLiteral("http://a.test/a.zip"), QStringLiteral("http://d.test/a.zip"),
                              QStringLiteral("http://e.test/a.zip")}));
        QCOMPARE(rig.Host.directDownloads.size(), 2);
        QCOMPARE(rig.Pinger->Hosts.size(), 4);
        QCOMPARE(rig.Pinger->Hosts.last(), QStringLiteral("d.test"));
        rig.Pinger->reply(5);
        QCOMPARE(rig.Pinger->Hosts.last(), QStringLiteral("e.test"));
        rig.Pinger->fail();
        QCOMPARE(rig.Pinger->Hosts.size(), 5);
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("http://d.test/a.zip 5"), QStringLiteral("http://c.test/a.zip 15"),
                                          QStringLiteral("http://a.test/a.zip 40"), QStringLiteral("http://b.test:8080/a.zip -"),
                                          QStringLiteral("http://e.test/a.zip -")}));
    }

    void closingLetsGo()
    {
        Rig rig;
        auto *dialog = rig.open(QStringLiteral("http://o.test/a.zip"), QStringLiteral("/dl/a.zip"));
        rig.search(linksPage({QStringLiteral("http://a.test/a.zip")}));
        QVERIFY(rig.Pinger->pending());
        // A second search is running when the window closes.
        rig.child<QPushButton>("SearchButton")->click();
        FakeDownload *job = rig.Host.directDownloads.last();
        QVERIFY(dialog->SearchNotifier());
        answerNextDialog([](QDialog *shown) { shown->reject(); });
        dialog->exec();
        QCOMPARE(rig.Pinger->Cancels, 1);
        QVERIFY(!dialog->SearchNotifier());
        QVERIFY(job->Commands.contains(dcStop));
        // Late answers touch nothing.
        rig.Pinger->reply(3);
        QCOMPARE(rig.rows(), QStringList{QStringLiteral("http://a.test/a.zip -")});
        job->ReportComplete(linksPage({QStringLiteral("http://late.test/a.zip")}));
        QCOMPARE(rig.mirrors()->topLevelItemCount(), 1);

        // The window goes first; its notifier stays with the download.
        rig.search(linksPage({}));
        rig.child<QPushButton>("SearchButton")->click();
        FakeDownload *pending = rig.Host.directDownloads.last();
        delete rig.Dialog;
        rig.Dialog = nullptr;
        pending->ReportComplete(linksPage({QStringLiteral("http://late.test/a.zip")}));
    }

    void searchThroughHttpPlugin()
    {
        QTemporaryDir root;
        QFile page(root.filePath(QStringLiteral("search.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(linksPage({QStringLiteral("http://127.0.0.1:1/mirror/a.zip"), QStringLiteral("http://127.0.0.1/other.zip")}));
        page.close();
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {root.path()}));

        auto scope = std::make_unique<ControllerScope>(QStringList{}, QStringList{QStringLiteral("HttpProtocol.so")});
        TfoAddDownload::UrlPasses().clear();
        TfoAddDownload::SetSearchAddresses({server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/search.html?q=%file%")});
        auto *dialog = new TfoAddDownload;
        auto *pinger = new FakeIcmpPinger;
        dialog->SetPinger(pinger);
        dialog->setUrl(QStringLiteral("http://origin.test/a.zip"));
        dialog->SetFileName(QStringLiteral("/dl/a.zip"));
        dialog->findChild<QPushButton *>(QStringLiteral("SearchButton"))->click();
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("MirrorsList"));
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 1, 10000);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("http://127.0.0.1:1/mirror/a.zip"));
        QCOMPARE(pinger->Hosts, QStringList{QStringLiteral("127.0.0.1")});
        // The dialog is deleted before the plugin scope goes, and the search addresses are
        // restored by hand because no Rig does it.
        delete dialog;
        scope.reset();
        TfoAddDownload::SetSearchAddresses({QLatin1String(TfoAddDownload::FileSearchAddress),
                                            QLatin1String(TfoAddDownload::FtpSearchAddress)});
    }

    void realPingerToLoopback()
    {
        IcmpPinger pinger;
        QSignalSpy replied(&pinger, &IcmpPinger::replied);
        QSignalSpy failed(&pinger, &IcmpPinger::failed);
        pinger.ping(QStringLiteral("127.0.0.1"), 2000);
        // ping never signals from inside the call; each result arrives later from the event loop.
        QCOMPARE(replied.size() + failed.size(), 0);  // never from inside ping()
        QTRY_VERIFY_WITH_TIMEOUT(replied.size() + failed.size() == 1, 5000);
        // Only an error saying "not available" skips the test. Any other failure fails at the next
        // compare.
        if (!failed.isEmpty() && pinger.errorString().contains(QLatin1String("not available")))
            QSKIP("No ICMP socket may be opened here");
        QCOMPARE(replied.size(), 1);
        QVERIFY(replied.first().first().toInt() >= 0);
        QVERIFY(pinger.errorString().isEmpty());

        // Cancelled, nothing follows; a host that cannot be found fails.
        pinger.ping(QStringLiteral("127.0.0.1"), 2000);
        // After cancel, no signal follows within the 200 ms wait. An address that cannot be
        // resolved ends in failed.
        pinger.cancel();
        QTest::qWait(200);
        QCOMPARE(replied.size(), 1);
        pinger.ping(QStringLiteral("no-such-host.invalid"), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    }

    void pingerGoesWithLookupPending()
    {
        // A lookup still running when the pinger goes reports to nobody.
        auto *pinger = new IcmpPinger;
        bool called = false;
        QObject::connect(pinger, &IcmpPinger::failed, [&called] { called = true; });
        QObject::connect(pinger, &IcmpPinger::replied, [&called] { called = true; });
        pinger->ping(QStringLiteral("localhost"), 2000);
        delete pinger;
        // The wait gives a pending lookup time to answer, and no slot may run.
        QTest::qWait(300);
        QVERIFY(!called);
    }

    void dialogThroughWindowServices()
    {
        ControllerScope scope;
        UiWindowServices windows;
        std::unique_ptr<AddDownloadDialogInterface> dialog = windows.createAddDownloadDialog();
        auto *form = dynamic_cast<TfoAddDownload *>(dialog.get());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Add Download"));
        QVERIFY(!form->parentWidget());
        form->setUrl(QStringLiteral("http://o.test/a.zip"));
        form->SetFileName(QStringLiteral("/dl/a.zip"));
        form->show();
        const QImage shot = form->grab().toImage();
        QVERIFY(!shot.isNull());
        if (qEnvironmentVariableIsSet("SIVANO_GRAB"))
            shot.save(QStringLiteral("/tmp/adddownload.png"));
    }
};

QTEST_MAIN(TestAddDownload)
#include "tst_adddownload.moc"
