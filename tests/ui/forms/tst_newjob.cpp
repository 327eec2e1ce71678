#include "base/filesafety.h"
#include "base/xmldocument.h"
#include "common/controllerscope.h"
#include "common/grouplistfile.h"
#include "common/scriptedchooser.h"
#include "core/engine/jobcreator.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/newjob.h"
#include "ui_newjob.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// A controller with the HTTP(S) and FTP plug-ins, a download folder of its
// own and the settings a user would have: two proxies per kind, two news
// servers whose group lists are files of the test.
class Rig
{
public:
    Rig()
        : Scope({}, {QStringLiteral("HttpProtocol.so"), QStringLiteral("FtpProtocol.so")})
    {
        Downloads = Scope.Folder.path() + QStringLiteral("/Downloads/");
        GroupFile = Scope.Folder.path() + QStringLiteral("/news.grp");
        const QString xml =
            QStringLiteral("<Options><DownloadDir>%1</DownloadDir>"
                           "<Proxies><Http Current=\"Office\">"
                           "<Proxy Name=\"Home\" Host=\"home.example\" Port=\"80\"/>"
                           "<Proxy Name=\"Office\" Host=\"office.example\" Port=\"8080\"/></Http>"
                           "<Ftp><Proxy Name=\"Gate\" Host=\"gate.example\" Port=\"21\"/></Ftp></Proxies>"
                           "<NntpHosts><Host Name=\"news.example\" File=\"%2\"/>"
                           "<Host Name=\"other.example\" File=\"missing.grp\"/></NntpHosts></Options>")
                .arg(Downloads, GroupFile);
        XmlDocument settings;
        if (settings.loadFromData(xml.toUtf8()))
            Scope->Options->LoadFromXml(settings.root());
    }
    ~Rig() { delete Wizard.data(); }

    TfoNewJob *open(const QString &preset = QStringLiteral("http://example.com/start.html"))
    {
        delete Wizard.data();
        Wizard = new TfoNewJob(nullptr, preset);
        return Wizard;
    }
    RecordingWindowServices &windows() const { return *Scope.Windows; }

    ControllerScope Scope;
    ChooserScope Chooser;
    QString Downloads;
    QString GroupFile;
    QPointer<TfoNewJob> Wizard;
};

QTreeWidgetItem *tick(QTreeWidget *view, int row)
{
    QTreeWidgetItem *item = view->topLevelItem(row);
    item->setCheckState(0, Qt::Checked);
    return item;
}

QStringList names(QTreeWidget *view)
{
    QStringList list;
    for (int row = 0; row < view->topLevelItemCount(); ++row)
        list.append(view->topLevelItem(row)->text(0));
    return list;
}

} // namespace

class TestNewJob : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void openingAddress_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("ftp");
        const QString http = QStringLiteral("http://");
        const QString ftp = QStringLiteral("ftp://");
        QTest::newRow("www, case kept") << "www.Example.com/File.zip" << ""
                                        << "http://www.Example.com/File.zip"
                                        << "http://www.Example.com/File.zip" << ftp;
        QTest::newRow("ftp host") << "ftp.example.org/pub" << "" << "ftp://ftp.example.org/pub" << http
                                  << "ftp://ftp.example.org/pub";
        QTest::newRow("trimmed") << " \t https://example.com/a \r\n" << "" << "https://example.com/a"
                                 << "https://example.com/a" << ftp;
        QTest::newRow("no scheme") << "example.com/x" << "" << http << http << ftp;
        QTest::newRow("text before the scheme") << "see http://example.com" << "" << http << http << ftp;
        QTest::newRow("from the clipboard") << "" << "FTP://Example.com/Pub" << "FTP://Example.com/Pub" << http
                                            << "FTP://Example.com/Pub";
        QTest::newRow("empty clipboard") << "" << "" << http << http << ftp;
    }
    void openingAddress()
    {
        QFETCH(QString, preset);
        QFETCH(QString, clipboard);
        Rig rig;
        QGuiApplication::clipboard()->setText(clipboard);
        TfoNewJob *wizard = rig.open(preset);
        QTEST(wizard->ui->UrlEdit->text(), "url");
        QTEST(wizard->ui->AddPrjUrl->text(), "site");
        QTEST(wizard->ui->AddFtpUrl->text(), "ftp");
    }

    void addressChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("result");
        const int down = TfoNewJob::jkDownload;
        const int web = TfoNewJob::jkWeb;
        const int ftp = TfoNewJob::jkFtp;
        QTest::newRow("down 10 characters") << down << "http://abc" << true << "http://abc";
        QTest::newRow("down 9 characters") << down << "http://ab" << false << "http://ab";
        QTest::newRow("down leading text") << down << "get http://example.com/f.zip" << false << "";
        QTest::newRow("down https") << down << "https://example.com/f.zip" << true << "";
        QTest::newRow("down www, case kept") << down << " www.Example.com/F.zip " << true
                                             << "http://www.Example.com/F.zip";
        QTest::newRow("down ftp host") << down << "ftp.example.com/f.zip" << true << "ftp://ftp.example.com/f.zip";
        QTest::newRow("down other scheme") << down << "gopher://example.com/" << false << "";
        QTest::newRow("down no host") << down << "http:///path/file" << false << "";
        QTest::newRow("site www") << web << "www.example.com" << true << "http://www.example.com";
        QTest::newRow("site https") << web << "https://example.com/" << true << "";
        QTest::newRow("site ftp refused") << web << "ftp://example.com/" << false << "";
        QTest::newRow("site leading text") << web << "xhttp://example.com/" << false << "";
        QTest::newRow("ftp without a dot") << ftp << "ftp://example" << false << "";
        QTest::newRow("ftp gets its slash") << ftp << "ftp://example.com" << true << "ftp://example.com/";
        QTest::newRow("ftp trailing slash kept") << ftp << "ftp://example.com/pub/" << true << "";
        QTest::newRow("ftp http refused") << ftp << "http://example.com/" << false << "";
    }
    void addressChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, result);
        Rig rig;
        TfoNewJob *wizard = rig.open();
        wizard->QuickStart(TfoNewJob::TJobKind(kind));
        QLineEdit *edit = kind == TfoNewJob::jkDownload ? wizard->ui->UrlEdit
                          : kind == TfoNewJob::jkWeb    ? wizard->ui->AddPrjUrl
                                                        : wizard->ui->AddFtpUrl;
        const TfoNewJob::TPage page = wizard->CurrentPage();
        edit->setText(typed);
        wizard->NextButtonClick();
        if (accepted) {
            QVERIFY2(rig.windows().Messages.isEmpty(), qPrintable(rig.windows().Messages.join('|')));
            QVERIFY(kind == TfoNewJob::jkDownload ? wizard->result() == QDialog::Accepted
                                                  : wizard->CurrentPage() == page + 1);
        } else {
            QCOMPARE(rig.windows().Messages, QStringList{Strings::NewErrorUrl});
            QCOMPARE(rig.windows().Beeps, 1);
            QCOMPARE(wizard->CurrentPage(), page);
            QCOMPARE(wizard->result(), 0);
        }
        if (!result.isEmpty())
            QCOMPARE(edit->text(), result);
        else if (accepted)
            QCOMPARE(edit->text(), typed);
    }

    // An address no protocol plug-in serves is refused with its own message.
    void unservedScheme()
    {
        ControllerScope scope;
        ChooserScope chooser;
        TfoNewJob wizard(nullptr, QStringLiteral("http://example.com/file.zip"));
        wizard.QuickStart(TfoNewJob::jkDownload);
        wizard.NextButtonClick();
        QCOMPARE(scope.Windows->Messages.size(), 1);
        QVERIFY(scope.Windows->Messages.first().contains(QStringLiteral("http://example.com/file.zip")));
        QCOMPARE(wizard.result(), 0);
    }

    void projectNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("web") << "http://www.example.com/a/b.html" << "example";
        QTest::newRow("https and case") << "HTTPS://WWW.Example.COM/" << "Example";
        QTest::newRow("ftp") << "ftp://ftp.example.org" << "example";
        QTest::newRow("no dot") << "http://intranet/x" << "intranet";
        QTest::newRow("dots only") << "http://../" << "";
        QTest::newRow("backslash") << "http://a\\b.com/" << "a_b";
        QTest::newRow("control character") << QStringLiteral("http://ex\x01""ample.com/") << "ex_ample";
        // An IP address is kept whole; a port or login is not part of the name.
        QTest::newRow("ipv4") << "http://127.0.0.1/" << "127.0.0.1";
        QTest::newRow("ipv4 port") << "http://127.0.0.1:8080/" << "127.0.0.1";
        QTest::newRow("ipv4 https login") << "https://user@10.1.2.3:8443/x" << "10.1.2.3";
        QTest::newRow("ipv6 port") << "http://[2001:db8::1]:8080/" << "2001_db8__1";
        QTest::newRow("ipv6 mapped v4") << "http://[::ffff:192.168.0.1]/" << "__ffff_192.168.0.1";
        QTest::newRow("dotted host name") << "http://1.2.3.example/" << "1.2.3";
        QTest::newRow("host name port") << "http://www.example.com:8080/" << "example";
        QTest::newRow("login and password") << "http://user:secret@www.example.com/" << "example";
        QTest::newRow("ftp login") << "ftp://anna:p%40ss@ftp.example.org/pub/" << "example";
    }
    void projectNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(TSJobCreator::ProjectNameFromUrl(url), name);

        // Typing the address derives the name and a folder inside the
        // download folder.
        Rig rig;
        TfoNewJob *wizard = rig.open();
        wizard->ui->AddPrjUrl->setText(url);
        QCOMPARE(wizard->ui->AddPrjName->text(), name);
        if (name.isEmpty()) {
            QCOMPARE(wizard->ui->AddPrjDirectory->text(), QString());
        } else {
            QCOMPARE(wizard->ui->AddPrjDirectory->text(), rig.Downloads + name + QLatin1Char('/'));
            QVERIFY(FileSafety::liesInside(wizard->ui->AddPrjDirectory->text(), rig.Downloads));
        }
    }

    void derivedFields()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open();
        wizard->ui->UrlEdit->setText(QStringLiteral("http://example.com/dir/file.zip"));
        QCOMPARE(wizard->ui->DestinationBox->text(), rig.Downloads + QStringLiteral("file.zip"));
        wizard->ui->UrlEdit->setText(QStringLiteral("http://example.com/../..%2F..%2Fpasswd"));
        QVERIFY(FileSafety::liesInside(wizard->ui->DestinationBox->text(), rig.Downloads)
                || wizard->ui->DestinationBox->text().isEmpty());
        wizard->ui->AddFtpUrl->setText(QStringLiteral("ftp://ftp.gnu.org/pub/"));
        QCOMPARE(wizard->ui->AddFtpName->text(), QStringLiteral("gnu"));
        QCOMPARE(wizard->ui->AddFtpDirectory->text(), rig.Downloads + QStringLiteral("gnu/"));
        wizard->ui->AddFtpName->setText(QStringLiteral("mine"));
        QCOMPARE(wizard->ui->AddFtpDirectory->text(), rig.Downloads + QStringLiteral("mine/"));
        wizard->ui->NNTPSearch->setText(QStringLiteral("alt/../x"));
        QCOMPARE(wizard->ui->AddNntpName->text(), QStringLiteral("alt_.._x"));
        QCOMPARE(wizard->ui->AddNntpDirectory->text(), rig.Downloads + QStringLiteral("alt_.._x/"));
    }

    // The chain of pages of each kind, with the state of every button.
    void pageChain_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("localCopy");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("download") << int(TfoNewJob::jkDownload) << true << QList<int>{TfoNewJob::pgDown};
        QTest::newRow("web with local copy")
            << int(TfoNewJob::jkWeb) << true
            << QList<int>{TfoNewJob::pgSite,  TfoNewJob::pgSite2, TfoNewJob::pgSite3,
                          TfoNewJob::pgSite4, TfoNewJob::pgSite5, TfoNewJob::pgSite6};
        QTest::newRow("web links only") << int(TfoNewJob::jkWeb) << false
                                        << QList<int>{TfoNewJob::pgSite, TfoNewJob::pgSite2, TfoNewJob::pgSite3,
                                                      TfoNewJob::pgSite4};
        QTest::newRow("ftp with local copy")
            << int(TfoNewJob::jkFtp) << true
            << QList<int>{TfoNewJob::pgFtp1, TfoNewJob::pgFtp2, TfoNewJob::pgFtp3, TfoNewJob::pgFtp4,
                          TfoNewJob::pgFtp5};
        QTest::newRow("ftp list only") << int(TfoNewJob::jkFtp) << false
                                       << QList<int>{TfoNewJob::pgFtp1, TfoNewJob::pgFtp2, TfoNewJob::pgFtp3};
    }
    void pageChain()
    {
        QFETCH(int, kind);
        QFETCH(bool, localCopy);
        QFETCH(QList<int>, pages);
        Rig rig;
        TfoNewJob *wizard = rig.open(QStringLiteral("ftp://ftp.example.com/pub/"));
        wizard->ui->AddPrjUrl->setText(QStringLiteral("http://www.example.com/"));
        wizard->ui->LocalCopy->setChecked(localCopy);
        wizard->ui->ExtractLinks->setChecked(!localCopy);
        wizard->ui->FtpLocalCopy->setChecked(localCopy);
        wizard->ui->FtpListFiles->setChecked(!localCopy);
        QCOMPARE(wizard->CurrentPage(), TfoNewJob::pgChoose);
        QVERIFY(!wizard->ui->PreviousButton->isEnabled());
        QVERIFY(!wizard->ui->TerminateButton->isEnabled());
        QVERIFY(wizard->ui->NextButton->isEnabled());

        wizard->QuickStart(TfoNewJob::TJobKind(kind));
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(int(wizard->CurrentPage()), pages.at(i));
            QVERIFY(wizard->ui->PreviousButton->isEnabled());
            QVERIFY(wizard->ui->TerminateButton->isEnabled());
            QCOMPARE(wizard->ui->NextButton->isEnabled(), i + 1 < pages.size());
            QCOMPARE(wizard->ui->Pages->currentWidget(), wizard->ui->Pages->widget(pages.at(i)));
            QVERIFY(!wizard->ui->TitleLabel->text().isEmpty());
            if (i + 1 < pages.size())
                wizard->NextButtonClick();
        }
        QVERIFY(rig.windows().Messages.isEmpty());
        // Previous walks back to the first page and then the choice.
        for (int i = int(pages.size()) - 1; i > 0; --i) {
            wizard->PreviousButtonClick();
            QCOMPARE(int(wizard->CurrentPage()), pages.at(i - 1));
            QVERIFY(wizard->ui->NextButton->isEnabled());
        }
        wizard->PreviousButtonClick();
        QCOMPARE(wizard->CurrentPage(), TfoNewJob::pgChoose);
        QVERIFY(!wizard->ui->PreviousButton->isEnabled());
        QVERIFY(!wizard->ui->TerminateButton->isEnabled());
        QVERIFY(wizard->ui->NextButton->isEnabled());
        QCOMPARE(wizard->ui->TitleLabel->text(), Strings::NewChoose);
    }

    // Alt+N belongs to Next on every page: a caption on a page that took the
    // same letter would only move the focus between the two.
    void nextKey()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open(QStringLiteral("http://www.example.com/"));
        const QKeySequence altN(Qt::ALT | Qt::Key_N);
        QCOMPARE(QKeySequence::mnemonic(wizard->ui->NextButton->text()), altN);
        for (int page = 0; page < wizard->ui->Pages->count(); ++page) {
            QWidget *shown = wizard->ui->Pages->widget(page);
            QStringList taken;
            for (QAbstractButton *button : shown->findChildren<QAbstractButton *>())
                if (QKeySequence::mnemonic(button->text()) == altN)
                    taken.append(button->objectName());
            for (QLabel *label : shown->findChildren<QLabel *>())
                if (label->buddy() && QKeySequence::mnemonic(label->text()) == altN)
                    taken.append(label->objectName());
            QVERIFY2(taken.isEmpty(), qPrintable(shown->objectName() + QStringLiteral(": ") + taken.join(u' ')));
        }

        // Pressed as a user would (the button shows its press before it
        // acts): the first page goes on to the single download, the web
        // site's second page to its third.
        wizard->show();
        QVERIFY(QTest::qWaitForWindowActive(wizard));
        QTest::keyClick(wizard, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(wizard->CurrentPage(), TfoNewJob::pgDown);
        wizard->PreviousButtonClick();
        wizard->ui->ChooseSite->setChecked(true);
        QTest::keyClick(wizard, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(wizard->CurrentPage(), TfoNewJob::pgSite);
        QTest::keyClick(wizard, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(wizard->CurrentPage(), TfoNewJob::pgSite2);
        QTest::keyClick(wizard, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(wizard->CurrentPage(), TfoNewJob::pgSite3);
        QVERIFY(rig.windows().Messages.isEmpty());
    }

    // The project file box: on the last page preset with the kind's folder
    // and name; where the limits end a project without local copy, bare.
    void projectFileBox()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open(QStringLiteral("http://www.example.com/"));
        wizard->QuickStart(TfoNewJob::jkWeb);
        for (int i = 0; i < 5; ++i)
            wizard->NextButtonClick();
        QCOMPARE(wizard->CurrentPage(), TfoNewJob::pgSite6);
        rig.Chooser->cancel();
        wizard->Action1Execute();  // Enter on the last page runs Next
        QCOMPARE(wizard->result(), 0);
        QCOMPARE(rig.Chooser->Boxes.size(), 1);
        QCOMPARE(rig.Chooser->Boxes.at(0).Request.Folder, rig.Downloads + QStringLiteral("example/"));
        QCOMPARE(rig.Chooser->Boxes.at(0).Request.FileName, QStringLiteral("example.spf"));
        QCOMPARE(rig.Chooser->Boxes.at(0).Request.DefaultSuffix, QStringLiteral("spf"));
        const QString file = rig.Downloads + QStringLiteral("example/site.spf");
        rig.Chooser->answer(file);
        wizard->NextButtonClick();
        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        QCOMPARE(wizard->ProjectFile, file);

        TfoNewJob *second = rig.open(QStringLiteral("http://www.example.com/"));
        second->QuickStart(TfoNewJob::jkWeb);
        second->ui->LocalCopy->setChecked(false);
        second->ui->ExtractEmails->setChecked(true);
        for (int i = 0; i < 3; ++i)
            second->NextButtonClick();
        QCOMPARE(second->CurrentPage(), TfoNewJob::pgSite4);
        rig.Chooser->answer(file);
        second->Action1Execute();
        QCOMPARE(second->result(), int(QDialog::Accepted));
        QCOMPARE(rig.Chooser->Boxes.last().Request.Folder, QString());
        QCOMPARE(rig.Chooser->Boxes.last().Request.FileName, QString());
    }

    void pageChecks()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open(QStringLiteral("http://www.example.com/"));
        wizard->QuickStart(TfoNewJob::jkWeb);
        wizard->NextButtonClick();
        wizard->ui->LocalCopy->setChecked(false);
        wizard->NextButtonClick();
        QCOMPARE(wizard->CurrentPage(), TfoNewJob::pgSite2);
        QCOMPARE(rig.windows().Messages.last(), Strings::NewErrorCopy);
        wizard->ui->ExtractLinks->setChecked(true);
        wizard->NextButtonClick();
        wizard->ui->AddPrjName->clear();
        wizard->NextButtonClick();
        QCOMPARE(rig.windows().Messages.last(), Strings::NewErrorPrj);
        wizard->ui->AddPrjName->setText(QStringLiteral("x"));
        wizard->ui->AddPrjDirectory->clear();
        wizard->NextButtonClick();
        QCOMPARE(rig.windows().Messages.last(), Strings::NewErrorDir);
        QCOMPARE(wizard->CurrentPage(), TfoNewJob::pgSite3);
        // A folder where no file can be made is refused too.
        wizard->ui->AddPrjDirectory->setText(QStringLiteral("/proc/no-such-folder/site"));
        wizard->NextButtonClick();
        QCOMPARE(rig.windows().Messages.last(),
                 Strings::formatText(Strings::ErrorFolder, {QStringLiteral("/proc/no-such-folder/site")}));
        QCOMPARE(wizard->CurrentPage(), TfoNewJob::pgSite3);
        QCOMPARE(rig.windows().Beeps, 4);

        TfoNewJob *ftp = rig.open(QStringLiteral("ftp://ftp.example.com/"));
        ftp->QuickStart(TfoNewJob::jkFtp);
        ftp->ui->FtpLocalCopy->setChecked(false);
        ftp->NextButtonClick();
        QCOMPARE(rig.windows().Messages.last(), Strings::NewErrorList);
        QCOMPARE(ftp->CurrentPage(), TfoNewJob::pgFtp1);

        TfoNewJob *news = rig.open();
        news->QuickStart(TfoNewJob::jkNews);
        news->NextButtonClick();
        QCOMPARE(rig.windows().Messages.last(), Strings::NewNoGroup);
        news->ui->NNTPServer->setCurrentIndex(-1);
        news->NextButtonClick();
        QCOMPARE(rig.windows().Messages.last(), Strings::NewNoServer);
        QCOMPARE(news->CurrentPage(), TfoNewJob::pgNntp);
    }

    // Terminate ends a single download at once, the address untested.
    void terminate()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open(QStringLiteral("http://ab"));
        wizard->QuickStart(TfoNewJob::jkDownload);
        wizard->TerminateButtonClick();
        QCOMPARE(wizard->result(), int(QDialog::Accepted));

        TfoNewJob *web = rig.open(QStringLiteral("http://www.example.com/"));
        web->QuickStart(TfoNewJob::jkWeb);
        rig.Chooser->cancel();
        web->TerminateButtonClick();
        QCOMPARE(web->result(), 0);
        QCOMPARE(rig.Chooser->Boxes.last().Request.FileName, QStringLiteral("example.spf"));
    }

    void proxiesByName()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open();
        QCOMPARE(wizard->ui->HttpProxy->count(), 3);
        QCOMPARE(wizard->ui->HttpProxy->itemText(0), QString());
        QCOMPARE(wizard->ui->HttpProxy->currentText(), QStringLiteral("Office"));
        QCOMPARE(wizard->ui->AddPrjProxy->currentText(), QStringLiteral("Office"));
        // No "Current": the empty entry.
        QCOMPARE(wizard->ui->FtpProxy->currentIndex(), 0);
        QCOMPARE(wizard->ui->AddFtpProxy->itemText(1), QStringLiteral("Gate"));
        QCOMPARE(wizard->ui->NNTPServer->count(), 2);
        QCOMPARE(wizard->ui->NNTPServer->currentText(), QStringLiteral("news.example"));
    }

    void searchGroups_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("high");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"alt.binaries.a", "alt.binaries.b", "alt.binaries.c", "alt.binaries.d", "comp.mp3"};
        QTest::newRow("no filter") << QStringList{"binaries"} << false << false << all.mid(0, 4);
        QTest::newRow("low traffic") << QStringList{"binaries"} << true << false
                                     << QStringList{"alt.binaries.b", "alt.binaries.c", "alt.binaries.d"};
        QTest::newRow("high traffic") << QStringList{"binaries"} << false << true
                                      << QStringList{"alt.binaries.a", "alt.binaries.b", "alt.binaries.c"};
        QTest::newRow("upper-case term") << QStringList{"MP3"} << false << false << QStringList{"comp.mp3"};
        QTest::newRow("several terms") << QStringList{"sound", "music", "mp3"} << false << false
                                       << QStringList{"comp.mp3"};
    }
    void searchGroups()
    {
        QFETCH(QStringList, terms);
        QFETCH(bool, low);
        QFETCH(bool, high);
        Rig rig;
        QVERIFY(writeGroupList(rig.GroupFile, groupListBytes({{"alt.binaries.a", 199},
                                                              {"alt.binaries.b", 200},
                                                              {"alt.binaries.c", 10000},
                                                              {"alt.binaries.d", 10001},
                                                              {"comp.mp3", 5},
                                                              {"comp.MP3.upper", 5}})));
        TfoNewJob *wizard = rig.open();
        wizard->FilterLow->setChecked(low);
        wizard->FilterHigh->setChecked(high);
        wizard->SearchGroups(terms);
        QTEST(names(wizard->ui->SearchBox), "found");
        QVERIFY(rig.windows().Messages.isEmpty());
        QCOMPARE(TfoNewJob::GroupAddress(wizard->ui->SearchBox->topLevelItem(0)),
                 QStringLiteral("news://news.example/") + wizard->ui->SearchBox->topLevelItem(0)->text(0));
    }

    void searchLimitsAndBrokenFiles()
    {
        Rig rig;
        QList<QPair<QString, qint32>> groups;
        for (int i = 0; i < 1500; ++i)
            groups.append({QStringLiteral("alt.group%1").arg(i), i});
        QVERIFY(writeGroupList(rig.GroupFile, groupListBytes(groups)));
        TfoNewJob *wizard = rig.open();
        wizard->show();
        wizard->QuickStart(TfoNewJob::jkNews);
        QApplication::setActiveWindow(wizard);
        wizard->ui->NNTPSearch->setText(QStringLiteral("group"));
        wizard->ui->NNTPSearch->setFocus();
        QTRY_VERIFY(wizard->ui->NNTPSearch->hasFocus());
        QTest::keyClick(wizard->ui->NNTPSearch, Qt::Key_Return);  // Enter in the search text searches
        QCOMPARE(wizard->CurrentPage(), TfoNewJob::pgNntp);
        QCOMPARE(wizard->ui->SearchBox->topLevelItemCount(), TfoNewJob::MaxSearchRows);
        QCOMPARE(rig.windows().Messages, QStringList{Strings::SearchRefine});

        // A record cut in the middle: the ones before it count.
        QByteArray data = groupListBytes({{"alt.first", 1}, {"alt.second", 2}});
        data += groupListRecord(QStringLiteral("alt.third"), 3).left(8);
        QVERIFY(writeGroupList(rig.GroupFile, data));
        wizard->SearchGroups({QStringLiteral("alt")});
        QCOMPARE(names(wizard->ui->SearchBox), (QStringList{"alt.first", "alt.second"}));

        // No list yet: the user is asked to fetch it; with no news plug-in
        // nothing is fetched and nothing breaks.
        QVERIFY(QFile::remove(rig.GroupFile));
        rig.windows().Messages.clear();
        wizard->SearchGroups({QStringLiteral("alt")});
        QCOMPARE(rig.windows().Questions, QStringList{Strings::NewDownGroup});
        QCOMPARE(wizard->ui->SearchBox->topLevelItemCount(), 0);
        QVERIFY(!wizard->GroupLists.Notifier);
        QVERIFY(rig.windows().Messages.isEmpty());

        // The list file is looked for in the program folder as well.
        wizard->ui->NNTPServer->setCurrentIndex(1);
        QVERIFY(writeGroupList(rig.Scope.Folder.filePath(QStringLiteral("missing.grp")),
                               groupListBytes({{"alt.here", 1}})));
        wizard->SearchGroups({QStringLiteral("here")});
        QCOMPARE(names(wizard->ui->SearchBox), QStringList{"alt.here"});
    }

    void choosingGroups()
    {
        Rig rig;
        QVERIFY(writeGroupList(rig.GroupFile, groupListBytes({{"alt.a", 1}, {"alt.b", 2}, {"alt.c", 3}})));
        TfoNewJob *wizard = rig.open();
        wizard->SearchGroups({QStringLiteral("alt")});
        tick(wizard->ui->SearchBox, 0);
        tick(wizard->ui->SearchBox, 2);
        wizard->SearchBoxClick();
        QCOMPARE(names(wizard->ui->GroupBox), (QStringList{"alt.c", "alt.a"}));
        QCOMPARE(names(wizard->ui->SearchBox), QStringList{"alt.b"});
        QCOMPARE(wizard->ui->GroupBox->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(TfoNewJob::GroupAddress(wizard->ui->GroupBox->topLevelItem(0)),
                 QStringLiteral("news://news.example/alt.c"));

        // The same group found and moved again stays one row.
        wizard->SearchGroups({QStringLiteral("alt.a")});
        tick(wizard->ui->SearchBox, 0);
        wizard->SearchBoxClick();
        QCOMPARE(names(wizard->ui->GroupBox), (QStringList{"alt.c", "alt.a"}));
        QCOMPARE(wizard->ui->SearchBox->topLevelItemCount(), 0);

        // A tick by the user moves the row once the view is done.
        wizard->SearchGroups({QStringLiteral("alt.b")});
        tick(wizard->ui->SearchBox, 0);
        QTRY_COMPARE(wizard->ui->SearchBox->topLevelItemCount(), 0);
        QCOMPARE(wizard->ui->GroupBox->topLevelItemCount(), 3);
    }

    void helpScripts()
    {
        Rig rig;
        const QString scripts = rig.Scope.Folder.filePath(QStringLiteral("Mentorix/English"));
        QVERIFY(QDir().mkpath(scripts));
        for (const char *page : {"New_Choose", "New_Limits"}) {
            QFile script(scripts + QLatin1Char('/') + QLatin1String(page) + QStringLiteral(".xml"));
            QVERIFY(script.open(QIODevice::WriteOnly));
        }
        TfoNewJob *wizard = rig.open(QStringLiteral("ftp://ftp.example.com/"));
        wizard->actHelpExecute();
        wizard->QuickStart(TfoNewJob::jkFtp);
        wizard->NextButtonClick();
        wizard->NextButtonClick();
        wizard->findChild<QAction *>(QStringLiteral("actHelp"))->trigger();
        QCOMPARE(rig.windows().Played.size(), 2);
        QVERIFY(rig.windows().Played.at(0).contains(QStringLiteral("New_Choose")));
        QVERIFY(rig.windows().Played.at(1).contains(QStringLiteral("New_Limits")));
    }

    void extensionLists()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open();
        QTreeWidget *list = wizard->ui->Accept->List;
        QCOMPARE(list->topLevelItemCount(), 7);
        QCOMPARE(list->topLevelItem(1)->text(0), Strings::ExtExecs);
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral(".exe,.com"));
        QCOMPARE(wizard->ui->Accept->Extensions(), QStringList());
        wizard->ui->Accept->PredefinedButton->setChecked(true);
        tick(list, 1);
        tick(list, 6);
        QCOMPARE(wizard->ui->Accept->Extensions(), (QStringList{".EXE", ".COM", ".JS", ".VBS"}));
        wizard->ui->Refuse->CustomButton->setChecked(true);
        wizard->ui->Refuse->CustomText->setText(QStringLiteral(".tmp, .Bak"));
        QCOMPARE(wizard->ui->Refuse->Extensions(), (QStringList{".TMP", ".BAK"}));
    }

    // Closing the wizard in the middle of a search ends the search.
    void closedDuringSearch()
    {
        Rig rig;
        QList<QPair<QString, qint32>> groups;
        for (int i = 0; i < 300000; ++i)
            groups.append({QStringLiteral("comp.nothing%1").arg(i), i});
        for (int i = 0; i < 10; ++i)
            groups.append({QStringLiteral("alt.wanted%1").arg(i), i});
        QVERIFY(writeGroupList(rig.GroupFile, groupListBytes(groups)));
        TfoNewJob *wizard = rig.open();
        wizard->show();
        QTimer::singleShot(0, wizard, [wizard] { wizard->reject(); });
        QElapsedTimer took;
        took.start();
        wizard->SearchGroups({QStringLiteral("wanted")});
        if (wizard->isVisible() && took.elapsed() < 2 * TfoNewJob::SearchEventsMs)
            QSKIP("the search ended before it let events through");
        QVERIFY(!wizard->isVisible());
        QCOMPARE(wizard->ui->SearchBox->topLevelItemCount(), 0);
    }

    // A look at the pages a user sees most.
    void pictures()
    {
        const QString folder = qEnvironmentVariable("SIVANO_GRAB_DIR");
        if (folder.isEmpty())
            QSKIP("set SIVANO_GRAB_DIR to keep pictures of the pages");
        Rig rig;
        TfoNewJob *wizard = rig.open(QStringLiteral("http://www.example.com/"));
        wizard->show();
        QVERIFY(wizard->grab().save(QDir(folder).filePath(QStringLiteral("newjob-choose.png"))));
        wizard->QuickStart(TfoNewJob::jkWeb);
        wizard->NextButtonClick();
        wizard->NextButtonClick();
        QVERIFY(wizard->grab().save(QDir(folder).filePath(QStringLiteral("newjob-site3.png"))));
        wizard->NextButtonClick();
        QVERIFY(wizard->grab().save(QDir(folder).filePath(QStringLiteral("newjob-limits.png"))));
        wizard->NextButtonClick();
        QVERIFY(wizard->grab().save(QDir(folder).filePath(QStringLiteral("newjob-accept.png"))));
        TfoNewJob *news = rig.open();
        news->show();
        news->QuickStart(TfoNewJob::jkNews);
        QVERIFY(news->grab().save(QDir(folder).filePath(QStringLiteral("newjob-nntp.png"))));
    }
};

QTEST_MAIN(TestNewJob)
#include "tst_newjob.moc"
