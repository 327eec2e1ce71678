/*
 * Checks how the main window takes in addresses from the clipboard, the quick-download prompt,
 * drag and drop, and selections in the download trees. PasteRig builds a window over a controller
 * with fake protocols. It installs recording window services and a fake browser launcher, and
 * frees the fake downloads it attached before the window and scope go away. Tests switch the page
 * with an action, feed input, and then read back the added URLs, the shown page, the dialog texts,
 * the clipboard and the launcher. Downloads tied to a local project must be freed before that
 * project is destroyed, which is why some tests call freeDownloads themselves.
 */
#include "common/controllerscope.h"
#include "common/fakedownload.h"
#include "common/modalanswer.h"
#include "base/commatext.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/engine/project.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "common/fakebrowserlauncher.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/main.h"
#include "ui/forms/mainpaste.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <utility>

namespace {

// Windows that also record the add-URLs texts and the project files offered
// for reopening (each refused, so nothing more happens).
struct PasteWindowServices : RecordingWindowServices
{
    QStringList AddUrlsTexts;
    QStringList ReopenFiles;
    void showAddUrls(const QString &text) override { AddUrlsTexts.append(text); }
    // The filename is recorded, and the default-built choice is returned, which the tests treat as
    // a refusal.
    TReopenChoice askProjectReopen(const QString &fileName, const QString &) override
    {
        ReopenFiles.append(fileName);
        return TReopenChoice();
    }
};

// A main window over a controller with the fake protocols for "http" and
// "fake" addresses; downloads wait until a step is asked for.
struct PasteRig
{
    PasteRig()
        : scope({QStringLiteral("fakehttp"), QStringLiteral("fakeprotocol")})
    {
        // The options file is written before the window is made, so FormCreate finds it already
        // there.
        QFile file(scope.Folder.filePath(QStringLiteral("Options.xml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("<?xml version=\"1.0\"?>\n<Options><LastUpdateCheck>99999999</LastUpdateCheck>"
                       "<TipOfTheDay>0</TipOfTheDay></Options>\n");
        file.close();
        auto services = std::make_unique<PasteWindowServices>();
        // The add-download prompt is taken as it comes, with OK.
        services->AddDownload = [](HeadlessAddDownloadDialog &) { return int(AddDownloadDialogInterface::Ok); };
        // The raw pointer stays valid after ownership moves into the scope, because scope is the
        // first member and is destroyed last.
        windows = services.get();
        scope->SetWindowServices(std::move(services));
        window = std::make_unique<TfoMain>();
        window->FormCreate();
        BrowserLauncher::setInstance(&browser);
    }
    ~PasteRig()
    {
        // The launcher instance is cleared first, so nothing is left pointing at the member
        // browser. Downloads are freed while their window and projects still exist.
        BrowserLauncher::setInstance(nullptr);
        freeDownloads();
        window.reset();
    }
    // The fake downloads go before their project does.
    void freeDownloads()
    {
        // exchange leaves owned empty, so a test's own call followed by the destructor's call
        // frees each download only once.
        for (FakeDownload *d : std::exchange(owned, {}))
            d->Free();
    }
    QStringList urls() const
    {
        QStringList out;
        for (qint64 serial : scope->Downloads->serials())
            out.append(scope->Downloads->find(serial)->Url);
        return out;
    }
    QString page() const { return window->Pages()->currentWidget()->objectName(); }
    // Each download is also kept in owned so the rig can Free it later.
    FakeDownload *add(const QString &url, quint8 kind, TSProject *project = nullptr)
    {
        auto *d = new FakeDownload(url);
        d->Kind = kind;
        d->Project = project;
        scope->Downloads->attach(d, nullptr);
        owned.append(d);
        return d;
    }
    static void select(TDownloadTree *tree, const QList<int> &rows)
    {
        // Clearing first makes the selection exactly the given rows, and an empty list leaves
        // nothing selected.
        tree->selectionModel()->clearSelection();
        for (int row : rows)
            tree->selectionModel()->select(tree->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void trigger(const char *name) const
    {
        // Only the window's direct child actions are searched. A missing name fails the test and
        // returns before trigger.
        QAction *action = window->findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        QVERIFY(action);
        action->trigger();
    }
    void drop(QMimeData *data, bool *accepted = nullptr) const
    {
        // The drop goes to the window's centre, and the drop event is sent only if the enter event
        // was accepted, the same way a real drag behaves.
        const QPoint at(window->width() / 2, window->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        if (accepted)
            *accepted = enter.isAccepted();
        if (!enter.isAccepted())
            return;
        QDropEvent dropEvent(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropEvent);
    }

    ControllerScope scope;
    PasteWindowServices *windows = nullptr;
    FakeBrowserLauncher browser;
    std::unique_ptr<TfoMain> window;
    QList<FakeDownload *> owned;
};

} // namespace

class TestMainPaste : public QObject
{
    Q_OBJECT

private slots:
    void pasteAddsOneOrOpensTheAddUrlsDialog_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("one address") << "  http://host.example/a.zip?hold=1  \n"
                                     << QStringList{"http://host.example/a.zip?hold=1"} << QStringList{};
        QTest::newRow("one link among text")
            << "see <a href='http://host.example/b.zip?hold=1'>here</a>\nand more"
            << QStringList{"http://host.example/b.zip?hold=1"} << QStringList{};
        // With several addresses nothing is added. The ftp link keeps its space and the repeated
        // http address is kept twice in the text passed to the dialog.
        QTest::newRow("several") << "http://host.example/a\n<a href=\"ftp://host.example/b c\">\nhttp://host.example/a"
                                 << QStringList{}
                                 << QStringList{"http://host.example/a", "ftp://host.example/b c",
                                                "http://host.example/a"};
        // A mailto address and plain words count as no address, so neither a download nor the
        // dialog appears.
        QTest::newRow("nothing") << "mailto:someone@host.example\nhello" << QStringList{} << QStringList{};
    }
    void pasteAddsOneOrOpensTheAddUrlsDialog()
    {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, added);
        QFETCH(QStringList, listed);
        PasteRig rig;
        // Starting on the misc page makes a switch to the HTTP page visible whenever a download is
        // added.
        rig.trigger("actMisc");
        QGuiApplication::clipboard()->setText(clipboard);
        rig.trigger("actCopy");
        QCOMPARE(rig.urls(), added);
        if (listed.isEmpty()) {
            QVERIFY(rig.windows->AddUrlsTexts.isEmpty());
        } else {
            QCOMPARE(rig.windows->AddUrlsTexts.size(), 1);
            const QString text = rig.windows->AddUrlsTexts.first();
            // The add-URLs text is a '$' followed by comma text whose first item is the site URL,
            // then the listed addresses in order.
            QVERIFY(text.startsWith(QLatin1Char('$')));
            QCOMPARE(CommaText::split(text.mid(1)), QStringList{Strings::SiteUrl} + listed);
        }
        // The list that shows the new download comes up.
        QCOMPARE(rig.page(), added.isEmpty() ? QStringLiteral("MiscSheet") : QStringLiteral("HttpSheet"));
    }

    void quickDownloadAddsTheTypedAddress()
    {
        PasteRig rig;
        rig.trigger("actWeb");
        // The handler answers the next modal dialog, checking its title and prompt. It types an
        // address with spaces around it, which the window trims.
        answerNextDialog([](QDialog *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(input);
            QCOMPARE(input->windowTitle(), Strings::QuickTitle);
            QCOMPARE(input->labelText(), Strings::QuickText);
            input->setTextValue(QStringLiteral("  fake://host.example/q.bin?hold=1  "));
            input->accept();
        });
        rig.trigger("actQuickDown");
        QCOMPARE(rig.urls(), QStringList{QStringLiteral("fake://host.example/q.bin?hold=1")});
        QCOMPARE(rig.page(), QStringLiteral("MiscSheet"));

        // Cancel adds nothing.
        answerNextDialog([](QDialog *dialog) {
            qobject_cast<QInputDialog *>(dialog)->setTextValue(QStringLiteral("fake://host.example/other"));
            dialog->reject();
        });
        rig.trigger("actQuickDown");
        // A cancelled prompt leaves the count at the single earlier download.
        QCOMPARE(rig.scope->Downloads->count(), 1);
    }

    void dropsAddAnAddressOrOpenProjects()
    {
        PasteRig rig;
        rig.trigger("actMisc");
        QMimeData address;
        address.setUrls({QUrl(QStringLiteral("http://host.example/d.zip?hold=1"))});
        rig.drop(&address);
        QCOMPARE(rig.urls(), QStringList{QStringLiteral("http://host.example/d.zip?hold=1")});
        QCOMPARE(rig.page(), QStringLiteral("HttpSheet"));

        QMimeData text;
        // Dropped text is trimmed the same way as pasted text.
        text.setText(QStringLiteral(" http://host.example/t.zip?hold=1 "));
        rig.drop(&text);
        QCOMPARE(rig.urls().size(), 2);
        QCOMPARE(rig.urls().last(), QStringLiteral("http://host.example/t.zip?hold=1"));

        // Of two files only the project opens.
        const QString project = rig.scope.Folder.filePath(QStringLiteral("site.SPF"));
        const QString other = rig.scope.Folder.filePath(QStringLiteral("notes.txt"));
        QVERIFY(TSProject::Create(QStringLiteral("Web"))->SaveToFile(project));
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(project), QUrl::fromLocalFile(other)});
        // The text part is the other file's path and not an address, so it adds no download. Only
        // the .SPF file is offered for reopening.
        files.setText(other);  // as file managers add: no address for all that
        rig.drop(&files);
        QCOMPARE(rig.windows->ReopenFiles, QStringList{project});
        QCOMPARE(rig.urls().size(), 2);

        // A drop with nothing to take is refused as it enters.
        QMimeData nothing;
        // A drop holding only a non-project file is refused already at the enter event.
        nothing.setUrls({QUrl::fromLocalFile(other)});
        bool accepted = true;
        rig.drop(&nothing, &accepted);
        QVERIFY(!accepted);
    }

    void copyUrlTakesTheRowsUnderAGroup()
    {
        PasteRig rig;
        auto site = TSProject::Create(QStringLiteral("Web"));
        site->Name = QStringLiteral("Site");
        rig.add(QStringLiteral("http://host.example/alone"), dkHttp);
        rig.add(QStringLiteral("http://host.example/a"), dkHttp, site.get());
        rig.add(QStringLiteral("http://host.example/b"), dkHttp, site.get());
        rig.trigger("actAll");
        TDownloadTree *all = rig.window->DownloadViews()->AllTree();
        // Three downloads show as two rows in the all tree: the lone one, and the project group
        // holding the other two at row 1.
        QCOMPARE(all->model()->rowCount(), 2);
        const QModelIndex group = all->model()->index(1, 0);
        QCOMPARE(all->NodeAt(group)->Kind, TDownloadNode::ProjectRow);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        PasteRig::select(all, {1});
        rig.trigger("actPopupHCopyUrl");
        // Selecting the group row copies the URLs of its child downloads, joined by newlines.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://host.example/a\nhttp://host.example/b"));

        // Nothing selected leaves the clipboard alone.
        PasteRig::select(all, {});
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        rig.trigger("actPopupHCopyUrl");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        // site is destroyed before rig, so its downloads are freed here first.
        rig.freeDownloads();
    }

    void openInBrowserHandsOverSelectedDownloads()
    {
        PasteRig rig;
        rig.browser.Browser = QStringLiteral("/usr/bin/some-browser");
        auto site = TSProject::Create(QStringLiteral("Web"));
        site->Name = QStringLiteral("Site");
        rig.add(QStringLiteral("http://host.example/one"), dkHttp);
        rig.add(QStringLiteral("file:///etc/passwd"), dkHttp);
        rig.add(QStringLiteral("https://host.example/in-project"), dkHttp, site.get());
        rig.trigger("actWeb");
        TDownloadTree *http = rig.window->DownloadViews()->HttpTree();
        // The http tree has three rows: the two lone downloads and the project's group row.
        QCOMPARE(http->model()->rowCount(), 3);
        PasteRig::select(http, {0, 1, 2});
        rig.trigger("actPopupHSurfTo");
        // Group rows are no download; the local file is refused and logged.
        QCOMPARE(rig.browser.Started.size(), 1);
        QCOMPARE(rig.browser.Started.first(),
                 qMakePair(QStringLiteral("/usr/bin/some-browser"), QStringLiteral("http://host.example/one")));
        QVERIFY(rig.browser.Desktop.isEmpty());
        QCOMPARE(rig.scope->LastUrl, QStringLiteral("file:///etc/passwd"));
        // The log gives the reason for refusing but leaves out the refused path. The path is kept
        // only in LastUrl.
        QVERIFY(rig.scope.log().contains(QStringLiteral("Browser: not an http, https or ftp address")));
        QVERIFY(!rig.scope.log().contains(QStringLiteral("/etc/passwd")));

        // Without a browser the desktop opens it.
        rig.browser.Browser.clear();
        PasteRig::select(http, {0});
        rig.trigger("actPopupHSurfTo");
        QCOMPARE(rig.browser.Desktop, QStringList{QStringLiteral("http://host.example/one")});
        rig.freeDownloads();
    }
};

QTEST_MAIN(TestMainPaste)
#include "tst_mainpaste.moc"
