/*
 * Tests TfoAddUrls, the dialog that lists addresses and adds the ticked ones as downloads. A Rig
 * opens a ControllerScope with the fake protocol plugin, swaps in scripted window services and
 * opens the dialog on a "$"-prefixed comma text: element 0 is the referring page and the rest are
 * addresses. Pressing OK sends each ticked address through an add-download dialog made by the
 * window services. RecordingDialog logs each prompt with its URL, referer and Sucker's batch
 * state, and can cancel at a set prompt or run a hook mid-batch. Other tests cover the row table,
 * the selection tools, the layout stored in options, and confirmation and modeless runs through
 * UiWindowServices.
 */
#include "base/commatext.h"
#include "common/controllerscope.h"
#include "common/modalanswer.h"
#include "common/scriptedchooser.h"
#include "contract/pluginprotocol.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/strings.h"
#include "ui/forms/addurls.h"
#include "ui/forms/progress.h"
#include "ui/uiwindowservices.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// One record per add-download prompt, compared by the batch tests.
struct Prompt
{
    QString Url;
    QString Referer;
    int Count = 0;
    bool InBatch = false;
};

// The add dialog as the controller drives it: records what it was asked
// and answers Cancel when told to.
class RecordingDialog : public HeadlessAddDownloadDialog
{
public:
    // The prompt list belongs to the Windows object, so it outlives every dialog created from it.
    RecordingDialog(QList<Prompt> *prompts, int cancelAt, std::function<void()> during)
        : m_prompts(prompts), m_cancelAt(cancelAt), m_during(std::move(during))
    {
    }
    // The prompt is appended before the hook runs, so the hook sees it counted. Cancel is returned
    // when the new count equals m_cancelAt. Example: with 2, the first prompt gets Ok and the
    // second Cancel. The default of 0 never matches, because the count is at least 1 after the
    // append.
    int exec() override
    {
        m_prompts->append(Prompt{url, fields.Referer, 0, Sucker->InBatch()});
        if (m_during)
            m_during();
        return m_prompts->size() == m_cancelAt ? Cancel : Ok;
    }
    void SetParams(const TDownloadOptions &options) override
    {
        HeadlessAddDownloadDialog::SetParams(options);
        m_count = options.Count;
    }

private:
    QList<Prompt> *m_prompts;
    int m_cancelAt;
    int m_count = 0;
    std::function<void()> m_during;
};

// Windows that answer the large-batch question from a script, record the
// add dialogs and see whether a progress window is open while adding.
struct Windows : RecordingWindowServices
{
    QList<bool> Answers;  // the next ask() answers; Yes when none left
    QStringList Asked;
    QList<Prompt> Prompts;
    int CancelAt = 0;     // the prompt (1-based) answered with Cancel
    // Copied into each dialog when it is created, so replacing it later does not change dialogs
    // already made.
    std::function<void()> During;

    // Every question is recorded, and answers are consumed in order.
    bool ask(const QString &question) override
    {
        Asked.append(question);
        return Answers.isEmpty() ? true : Answers.takeFirst();
    }
    // Every dialog shares the one Prompts list, so prompts from a nested second TfoAddUrls land in
    // the same list.
    std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() override
    {
        return std::make_unique<RecordingDialog>(&Prompts, CancelAt, During);
    }
};

class Rig
{
public:
    Rig()
        : Scope({QStringLiteral("fakeprotocol")})
    {
        // The raw pointer is taken before ownership moves into the scope. The scope keeps the
        // object alive for the Rig's lifetime.
        auto windows = std::make_unique<Windows>();
        W = windows.get();
        Scope->SetWindowServices(std::move(windows));
        Scope->Options->SetBool(optMonitorPrompt, true);
        Scope->Options->SetBool(optUseLog, true);
        // The download folder is set and created so added downloads have somewhere to go; logging
        // is on because elementCap reads the log.
        Scope->Options->SetStr(optDownloadDir, Scope.Folder.filePath(QStringLiteral("downloads/")));
        QDir().mkpath(Scope.Folder.filePath(QStringLiteral("downloads")));
    }
    // The QPointer is null once the dialog has closed and deleted itself, and deleting null does
    // nothing.
    ~Rig() { delete Dialog.data(); }

    TfoAddUrls *open(const QString &text)
    {
        Dialog = new TfoAddUrls;
        // The dialog deletes itself on close, which the tests that wait for !Dialog rely on;
        // SetUrls fills the table straight away.
        Dialog->setAttribute(Qt::WA_DeleteOnClose);
        Dialog->SetUrls(text);
        return Dialog;
    }
    static QString urls(int count, const QString &page = QStringLiteral("http://page.test/"))
    {
        QStringList list{page};
        for (int i = 0; i < count; ++i)
            list.append(QStringLiteral("fake://h.test/f%1.bin").arg(i));
        return QLatin1Char('$') + CommaText::join(list);
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < Dialog->UrlList()->topLevelItemCount(); ++i)
            out.append(Dialog->UrlList()->topLevelItem(i)->text(0));
        return out;
    }
    QList<bool> ticks() const
    {
        QList<bool> out;
        for (int i = 0; i < Dialog->UrlList()->topLevelItemCount(); ++i)
            out.append(Dialog->UrlList()->topLevelItem(i)->checkState(0) == Qt::Checked);
        return out;
    }
    // Asks the fake plugin, through its "calls" message, how often the named function ran, and
    // parses the reply as an int.
    int calls(const char *name) const
    {
        TPluginProtocol *fake = Scope->Plugins->protocolForScheme(QStringLiteral("fake"));
        return fake->SendMessage(QStringLiteral("calls"), QString::fromLatin1(name)).toString().toInt();
    }
    // Clicks the button by object name, so the same slot runs as for a user.
    void ok() { Dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->click(); }

    ControllerScope Scope;
    Windows *W = nullptr;
    QPointer<TfoAddUrls> Dialog;
};

} // namespace

class TestAddUrls : public QObject
{
    Q_OBJECT

private slots:
    void fillingTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("referer");
        // a.zip and A.ZIP are duplicates with case ignored. The earlier one is dropped and the
        // later one keeps its place. Element 0 becomes the referer and is not a row.
        QTest::newRow("later duplicate stays")
            << QStringLiteral("$page,http://h.test/a.zip,http://h.test/A.ZIP,http://h.test/b.zip")
            << QStringList{QStringLiteral("A.ZIP"), QStringLiteral("b.zip")}
            << QStringList{QStringLiteral("http://h.test/A.ZIP"), QStringLiteral("http://h.test/b.zip")}
            << QStringLiteral("page");
        // Script and mail addresses are dropped from the rows, while the page still becomes the
        // referer.
        QTest::newRow("javascript and mailto")
            << QStringLiteral("$http://p.test/,javascript:go(),http://h.test/x.zip,mailto:a@b.test")
            << QStringList{QStringLiteral("x.zip")} << QStringList{QStringLiteral("http://h.test/x.zip")}
            << QStringLiteral("http://p.test/");
        QTest::newRow("only javascript") << QStringLiteral("$http://p.test/,javascript:void(0)") << QStringList{}
                                         << QStringList{} << QStringLiteral("http://p.test/");
        // Quoted elements may hold blanks, and a doubled quote inside becomes a single one.
        QTest::newRow("quoted elements")
            << QStringLiteral("$\"http://p.test/a page\",\"http://h.test/my file.zip\",\"http://h.test/q\"\"uote.zip\"")
            << QStringList{QStringLiteral("my file.zip"), QStringLiteral("q\"uote.zip")}
            << QStringList{QStringLiteral("http://h.test/my file.zip"), QStringLiteral("http://h.test/q\"uote.zip")}
            << QStringLiteral("http://p.test/a page");
        // An address ending in "/" is shown with the name index.htm.
        QTest::newRow("folder address") << QStringLiteral("$p,http://h.test/dir/") << QStringList{QStringLiteral("index.htm")}
                                        << QStringList{QStringLiteral("http://h.test/dir/")} << QStringLiteral("p");
        QTest::newRow("empty") << QString() << QStringList{} << QStringList{} << QString();
    }
    void fillingTable()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, urls);
        QFETCH(QString, referer);
        Rig rig;
        rig.open(text);
        QCOMPARE(rig.names(), names);
        QCOMPARE(rig.Dialog->CheckedUrls(), urls);
        QCOMPARE(rig.Dialog->Referer(), referer);
        // Every row gets an icon.
        for (int i = 0; i < rig.Dialog->UrlList()->topLevelItemCount(); ++i)
            QVERIFY(!rig.Dialog->UrlList()->topLevelItem(i)->icon(0).isNull());
    }

    void removeDuplicatesText()
    {
        // Element 0 stays, and of each case-ignoring duplicate pair only the later one stays. The
        // "JAVAS" element is dropped too, so "page,a,JAVAS,b,A,b" becomes "page,A,b".
        QCOMPARE(TfoAddUrls::RemoveDuplicates(QStringLiteral("page,a,JAVAS,b,A,b")), QStringLiteral("page,A,b"));
        // Element 0 is never dropped, even when it looks like a script.
        QCOMPARE(TfoAddUrls::RemoveDuplicates(QStringLiteral("javascript:x,a")), QStringLiteral("javascript:x,a"));
    }

    void elementCap()
    {
        Rig rig;
        // One address over the cap: the table stops at MaxAddUrls rows, its last row is the last
        // address that fits, and the log reports the cut.
        rig.open(Rig::urls(TfoAddUrls::MaxAddUrls + 1));
        QCOMPARE(rig.Dialog->UrlList()->topLevelItemCount(), TfoAddUrls::MaxAddUrls);
        QCOMPARE(rig.names().last(), QStringLiteral("f%1.bin").arg(TfoAddUrls::MaxAddUrls - 1));
        QVERIFY(rig.Scope.log().contains(QLatin1String("only the first 10000 taken")));
    }

    void largeBatchQuestion_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("added");
        // The question starts at 100 ticked rows: 99 adds without asking, while 100 asks once and
        // adds all or none.
        QTest::newRow("99 rows") << 99 << QList<bool>{} << 0 << 99;
        QTest::newRow("100 rows, yes") << 100 << QList<bool>{true} << 1 << 100;
        QTest::newRow("100 rows, no") << 100 << QList<bool>{false} << 1 << 0;
    }
    void largeBatchQuestion()
    {
        QFETCH(int, rows);
        QFETCH(QList<bool>, answers);
        QFETCH(int, asked);
        QFETCH(int, added);
        Rig rig;
        rig.W->Answers = answers;
        rig.open(Rig::urls(rows));
        rig.ok();
        QCOMPARE(rig.W->Asked.size(), asked);
        if (asked)
            QCOMPARE(rig.W->Asked.first(), QStringLiteral("You are going to add 100 downloads, do you really want to download so much files?"));
        QCOMPARE(rig.W->Prompts.size(), added);
        if (added) {
            // After a finished batch the dialog closes and deletes itself; QTRY_VERIFY waits for
            // the deferred delete.
            QTRY_VERIFY(!rig.Dialog);
            return;
        }
        // No leaves everything as it was; one row less then adds without
        // asking.
        QVERIFY(rig.Dialog);
        QVERIFY(rig.Dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->isEnabled());
        QVERIFY(!rig.Scope->InBatch());
        // Unticking one row leaves 99, so the second OK adds without a new question and Asked
        // stays at one.
        rig.Dialog->UrlList()->topLevelItem(5)->setCheckState(0, Qt::Unchecked);
        rig.ok();
        QCOMPARE(rig.W->Asked.size(), 1);
        QCOMPARE(rig.W->Prompts.size(), 99);
    }

    void progressWindow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("shown");
        // The progress window appears only above 20 rows: 20 shows none and 21 shows it.
        QTest::newRow("20") << 20 << false;
        QTest::newRow("21") << 21 << true;
    }
    void progressWindow()
    {
        QFETCH(int, rows);
        QFETCH(bool, shown);
        Rig rig;
        bool seen = false;
        // Runs inside each prompt, so it sees the progress window only while the batch is running.
        rig.W->During = [&seen] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<TfoProgress *>(w);
                if (progress && progress->isVisible() && progress->windowTitle() == Strings::AddProgress)
                    seen = true;
            }
        };
        rig.open(Rig::urls(rows));
        rig.ok();
        QCOMPARE(rig.W->Prompts.size(), rows);
        QCOMPARE(seen, shown);
    }

    void refererAndRecord()
    {
        Rig rig;
        rig.open(Rig::urls(2));
        rig.ok();
        // Every prompt carries element 0 as referer, and prompts come in row order.
        QCOMPARE(rig.W->Prompts.at(0).Referer, QStringLiteral("http://page.test/"));
        QCOMPARE(rig.W->Prompts.at(1).Url, QStringLiteral("fake://h.test/f1.bin"));

        Rig off;
        off.open(Rig::urls(2));
        // Triggering UseReferer unticks it, and then every prompt gets an empty referer.
        off.Dialog->UseReferer()->trigger();
        QVERIFY(!off.Dialog->UseReferer()->isChecked());
        off.ok();
        QCOMPARE(off.W->Prompts.size(), 2);
        QCOMPARE(off.W->Prompts.at(0).Referer, QString());
        QCOMPARE(off.W->Prompts.at(1).Referer, QString());
    }

    void cancelledPromptStopsBatch()
    {
        Rig rig;
        // Cancel on the second of five prompts stops the batch, so prompts three to five never
        // open. The batch flag is cleared, and the fake plugin counts only the first, accepted
        // download.
        rig.W->CancelAt = 2;
        rig.open(Rig::urls(5));
        rig.ok();
        QCOMPARE(rig.W->Prompts.size(), 2);
        QVERIFY(!rig.Scope->InBatch());
        QCOMPARE(rig.Scope->Plugins->protocolForScheme(QStringLiteral("fake"))
                     ->SendMessage(QStringLiteral("downloads"), QString())
                     .toString()
                     .toInt(),
                 1);
    }

    void batchGuard()
    {
        Rig rig;
        const int before = rig.calls("ProcessQueue");
        int passesDuring = -1;
        rig.W->During = [&rig, &passesDuring] {
            // A pass asked for in the middle of the batch does nothing.
            Sucker->StartDownloads();
            passesDuring = rig.calls("ProcessQueue");
        };
        rig.open(Rig::urls(3));
        rig.ok();
        QCOMPARE(rig.W->Prompts.size(), 3);
        for (const Prompt &prompt : rig.W->Prompts)
            QVERIFY(prompt.InBatch);
        QCOMPARE(passesDuring, before);
        QVERIFY(!rig.Scope->InBatch());
        QCOMPARE(rig.calls("ProcessQueue"), before + 1);
    }

    void twoOverlappingDialogs()
    {
        // The second dialog adds while the first is in its batch: neither
        // ends the other's batch, and the pass runs once both are done.
        Rig rig;
        QPointer<TfoAddUrls> second = new TfoAddUrls;
        second->setAttribute(Qt::WA_DeleteOnClose);
        second->SetUrls(Rig::urls(2, QStringLiteral("http://other.test/")));
        bool nested = false;
        QList<bool> batchAfterSecond;
        const int before = rig.calls("ProcessQueue");
        rig.W->During = [&] {
            // The guard runs the nested OK once; second becomes null once that dialog has deleted
            // itself.
            if (nested || !second)
                return;
            nested = true;
            second->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
            // Read after the second dialog's batch ends while the first is still inside its own
            // prompt; it must still be true.
            batchAfterSecond.append(Sucker->InBatch());
        };
        rig.open(Rig::urls(2));
        rig.ok();
        // Two prompts from each dialog, the second's nested inside the first's first prompt.
        QCOMPARE(rig.W->Prompts.size(), 4);
        QCOMPARE(batchAfterSecond, QList<bool>{true});
        QCOMPARE(rig.calls("ProcessQueue"), before + 1);
        QVERIFY(!rig.Scope->InBatch());
        QTRY_VERIFY(!second);
    }

    void windowClosedWhileAdding()
    {
        Rig rig;
        rig.W->During = [&rig] {
            // Deleting the dialog during its first prompt stops the rest of the batch, so only one
            // prompt opens and the batch flag is cleared.
            if (rig.Dialog)
                delete rig.Dialog.data();
        };
        rig.open(Rig::urls(3));
        rig.ok();
        QCOMPARE(rig.W->Prompts.size(), 1);
        QVERIFY(!rig.Scope->InBatch());
    }

    void selectionTools()
    {
        Rig rig;
        rig.open(QStringLiteral("$p,http://h.test/a.ZIP,http://h.test/b.zip,http://h.test/c.txt,http://h.test/readme"));
        // None, Invert and All act on every row regardless of selection. Invert flips each tick,
        // so after ticking row 0 alone the ticks become false, true, true, true.
        rig.Dialog->NoneButtonClick();
        QCOMPARE(rig.ticks(), (QList<bool>{false, false, false, false}));
        rig.Dialog->UrlList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        rig.Dialog->Invert1Click();
        QCOMPARE(rig.ticks(), (QList<bool>{false, true, true, true}));
        rig.Dialog->AllButtonClick();
        QCOMPARE(rig.ticks(), (QList<bool>{true, true, true, true}));

        // Check and Uncheck act on the selection and need one.
        QAction *check = rig.Dialog->PopupMenu1()->findChild<QAction *>(QStringLiteral("Check1"), Qt::FindDirectChildrenOnly);
        check = check ? check : rig.Dialog->findChild<QAction *>(QStringLiteral("Check1"));
        QAction *uncheck = rig.Dialog->findChild<QAction *>(QStringLiteral("Uncheck1"));
        // Check and Uncheck are disabled until at least one row is selected.
        QVERIFY(!check->isEnabled());
        rig.Dialog->UrlList()->topLevelItem(1)->setSelected(true);
        rig.Dialog->UrlList()->topLevelItem(2)->setSelected(true);
        QVERIFY(check->isEnabled() && uncheck->isEnabled());
        uncheck->trigger();
        QCOMPARE(rig.ticks(), (QList<bool>{true, false, false, true}));
        check->trigger();
        QCOMPARE(rig.ticks(), (QList<bool>{true, true, true, true}));
        rig.Dialog->actSelectAllExecute();
        QCOMPARE(rig.Dialog->UrlList()->selectedItems().size(), 4);

        // Check Items Containing: case ignored; empty ticks nothing.
        ChooserScope chooser;
        rig.Dialog->NoneButtonClick();
        // "Zip" ticks a.ZIP and b.zip, so matching ignores case. The box shows the caption and
        // prompt strings checked below.
        chooser->answer(QStringLiteral("Zip"));
        rig.Dialog->CheckContainingClick();
        QCOMPARE(chooser->Boxes.first().Caption, Strings::AddCheckTitle);
        QCOMPARE(chooser->Boxes.first().Prompt, Strings::AddCheckText);
        QCOMPARE(rig.ticks(), (QList<bool>{true, true, false, false}));
        // An empty answer leaves the ticks as they were.
        chooser->answer(QString());
        rig.Dialog->CheckContainingClick();
        QCOMPARE(rig.ticks(), (QList<bool>{true, true, false, false}));

        // Choose Extensions: a.ZIP and b.zip share one entry.
        QStringList listed;
        answerNextDialog([&listed](QDialog *dialog) {
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("ExtList"));
            for (int i = 0; i < list->count(); ++i) {
                listed.append(list->item(i)->text());
                // Each extension starts ticked. It is listed once per case-ignoring group under
                // its first spelling, and "readme", which has no extension, shows as ".".
                QCOMPARE(list->item(i)->checkState(), Qt::Checked);
            }
            list->item(0)->setCheckState(Qt::Unchecked);
            dialog->accept();
        });
        rig.Dialog->actChooseExtensionExecute();
        QCOMPARE(listed, (QStringList{QStringLiteral(".ZIP"), QStringLiteral(".txt"), QStringLiteral(".")}));
        // The ticks are rebuilt from the extension list: rows whose extension is still ticked are
        // ticked, and the .ZIP rows ticked before are now unticked.
        QCOMPARE(rig.ticks(), (QList<bool>{false, false, true, true}));
    }

    void layoutRoundTrip()
    {
        Rig rig;
        XmlElement *columns = rig.Scope->Options->GetColumns();
        columns->addChild(QStringLiteral("Http"), QStringLiteral("00FF"));
        // Each element k describes logical column k as "visualIndex=width". Example: "2=130" puts
        // column 0 at visual position 2 with width 130, and "0=80" puts column 1 first with width
        // 80.
        columns->addChild(QStringLiteral("AddUrls"), QStringLiteral("2=130,0=80,1=200"));
        rig.Scope->Options->SetInt(optAddUrlsWidth, 600);
        rig.Scope->Options->SetInt(optAddUrlsHeight, 350);
        rig.open(Rig::urls(1));
        QCOMPARE(rig.Dialog->size(), QSize(600, 350));
        QHeaderView *header = rig.Dialog->UrlList()->header();
        QCOMPARE(header->visualIndex(0), 2);
        QCOMPARE(header->visualIndex(1), 0);
        QCOMPARE(header->sectionSize(0), 130);
        QCOMPARE(header->sectionSize(1), 80);
        // The dialog reports its current layout in the same form.
        QCOMPARE(rig.Dialog->LayoutText().section(QLatin1Char(','), 0, 1), QStringLiteral("2=130,0=80"));
        header->resizeSection(1, 90);
        rig.Dialog->resize(640, 380);
        // Closing the shown dialog saves its layout and size. Column 1, resized to 90, is written
        // back in place, and only one AddUrls child remains.
        rig.Dialog->show();
        rig.Dialog->close();
        QTRY_VERIFY(!rig.Dialog);
        QCOMPARE(columns->children(QStringLiteral("AddUrls")).size(), 1);
        QVERIFY(columns->child(QStringLiteral("AddUrls"))->value().startsWith(QLatin1String("2=130,0=90,1=")));
        // Other entries under the columns element are left as they were.
        QCOMPARE(columns->childValue(QStringLiteral("Http")), QStringLiteral("00FF"));
        QCOMPARE(rig.Scope->Options->GetInt(optAddUrlsWidth), 640);
        QCOMPARE(rig.Scope->Options->GetInt(optAddUrlsHeight), 380);

        // A broken text keeps the designed layout.
        columns->child(QStringLiteral("AddUrls"))->setValue(QStringLiteral("9=x,=,1"));
        rig.open(Rig::urls(1));
        QCOMPARE(rig.Dialog->UrlList()->header()->visualIndex(0), 0);
    }

    void confirmationMode()
    {
        Rig rig;
        UiWindowServices windows;
        QStringList ticked;
        // The callback runs while confirmUrls waits in the modal dialog. The caption carries the
        // project name and the referer action is hidden.
        answerNextDialog([](QDialog *dialog) {
            auto *form = qobject_cast<TfoAddUrls *>(dialog);
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), QStringLiteral("Add Urls - My project"));
            QVERIFY(!form->UseReferer()->isVisible());
            form->UrlList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            form->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        });
        // OK returns true and fills ticked with the rows still ticked, here f1 and f2 with f0
        // unticked, and no add-download prompt opens.
        QVERIFY(windows.confirmUrls(Rig::urls(3), QStringLiteral("My project"), &ticked));
        QCOMPARE(ticked, (QStringList{QStringLiteral("fake://h.test/f1.bin"), QStringLiteral("fake://h.test/f2.bin")}));
        QCOMPARE(rig.W->Prompts.size(), 0);

        answerNextDialog([](QDialog *dialog) { dialog->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click(); });
        ticked.clear();
        // Cancel returns false and leaves ticked empty.
        QVERIFY(!windows.confirmUrls(Rig::urls(3), QStringLiteral("My project"), &ticked));
        QVERIFY(ticked.isEmpty());
    }

    // Pages read while a confirmation waits ask for their own, the last one
    // while the second still waits its turn: one dialog shows at a time, in
    // the order asked, and each page gets its own answer.
    void confirmationsOneAtATime()
    {
        Rig rig;
        UiWindowServices windows;
        const auto page = [](const char *host) {
            const QString site = QStringLiteral("http://%1.test/").arg(QLatin1String(host));
            // Each page gives element 0 as referer and two address rows, so unticking row 0 leaves
            // only the two.zip address.
            return QStringLiteral("$%1,%2one.zip,%2two.zip").arg(site + QStringLiteral("index.html"), site);
        };
        int asked = 0;
        int mostShown = 0;
        QStringList captions;
        QTimer user;
        user.setInterval(20);
        // Polls every 20 ms as the user. It records the most forms visible at once and answers the
        // single visible form only after all three pages have asked.
        connect(&user, &QTimer::timeout, this, [&] {
            QList<TfoAddUrls *> shown;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *form = qobject_cast<TfoAddUrls *>(widget); form && form->isVisible())
                    shown << form;
            }
            mostShown = std::max(mostShown, int(shown.size()));
            // The user answers once every page has asked.
            if (shown.size() != 1 || asked < 3)
                return;
            captions << shown.first()->windowTitle();
            QCOMPARE(shown.first()->UrlList()->topLevelItemCount(), 2);
            shown.first()->UrlList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            shown.first()->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        });
        user.start();
        QList<QStringList> ticked(3);
        QList<bool> accepted(3, false);
        // These fire inside the nested event loop of page A's confirmation, so B and C ask while A
        // is still open.
        QTimer::singleShot(50, this, [&] {
            ++asked;
            accepted[1] = windows.confirmUrls(page("b"), QStringLiteral("B"), &ticked[1]);
        });
        QTimer::singleShot(150, this, [&] {
            ++asked;
            accepted[2] = windows.confirmUrls(page("c"), QStringLiteral("C"), &ticked[2]);
        });
        ++asked;
        // Returns only after all three dialogs are answered, because the later requests run inside
        // A's modal wait.
        accepted[0] = windows.confirmUrls(page("a"), QStringLiteral("A"), &ticked[0]);
        user.stop();
        // Answered in the order asked, with never more than one dialog visible and each page
        // getting its own ticked address.
        QCOMPARE(captions, (QStringList{"Add Urls - A", "Add Urls - B", "Add Urls - C"}));
        QCOMPARE(mostShown, 1);
        QCOMPARE(accepted, (QList<bool>{true, true, true}));
        QCOMPARE(ticked[0], QStringList{"http://a.test/two.zip"});
        QCOMPARE(ticked[1], QStringList{"http://b.test/two.zip"});
        QCOMPARE(ticked[2], QStringList{"http://c.test/two.zip"});
    }

    void modelessThroughWindowServices()
    {
        Rig rig;
        UiWindowServices windows;
        // Opens the dialog modelessly and returns at once, so the form is found among the visible
        // top-level widgets.
        windows.showAddUrls(Rig::urls(2));
        TfoAddUrls *shown = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *form = qobject_cast<TfoAddUrls *>(w); form && form->isVisible())
                shown = form;
        }
        QVERIFY(shown);
        QCOMPARE(shown->UrlList()->topLevelItemCount(), 2);
        QVERIFY(shown->testAttribute(Qt::WA_DeleteOnClose));
        QPointer<TfoAddUrls> guard(shown);
        // When the variable is set, a picture of the form is saved; it does not affect the checks.
        if (qEnvironmentVariableIsSet("SIVANO_GRAB"))
            shown->grab().save(QStringLiteral("/tmp/addurls.png"));
        shown->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        // OK runs the add prompts for both rows, and the form then deletes itself, as the QPointer
        // shows.
        QCOMPARE(rig.W->Prompts.size(), 2);
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(TestAddUrls)
#include "tst_addurls.moc"
