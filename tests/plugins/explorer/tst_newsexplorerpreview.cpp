// The news explorer's message preview, attachments, downloads of checked
// messages, header counts and settings, with the test host.

#include "common/fakedownload.h"
#include "common/fakesivanocore.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "scriptedboxes.h"

#include "plugins/news/bodynotifier.h"
#include "plugins/news/bodyview.h"
#include "plugins/news/messagebody.h"
#include "plugins/news/messagemodel.h"
#include "plugins/news/pluginnntpexp.h"
#include "plugins/news/spoolfile.h"

#include "base/xmldocument.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace NewsRover;

// Qt Test suite that drives the news explorer window through a fixture that opens the plugin's
// window against a fake core, scripted message boxes and a temporary program folder. Each test
// feeds headers into the window with AddHeader, then selects, checks or double-clicks rows and
// triggers the window's actions. Results are read back from what the fake core recorded (direct
// and single downloads, value lists, start calls, opened items), from what the scripted boxes
// showed, and from the plugin's XML settings. The body parser is tested on its own with data rows,
// and the other tests check that parser's output as it appears in the window.
Q_DECLARE_METATYPE(QList<TBodyFile>)

namespace {

// Base address of every header; each part's URL is this plus its index number, so tests expect a
// download URL of Group followed by the index.
const QString Group = QStringLiteral("news://srv/alt.bin/");

// Test fixture: members are built in declaration order, so the boxes, folder and core exist before
// the plugin gets &core, and they are destroyed after it.
struct Explorer
{
    BoxesScope boxes;
    TempProgramFolder folder;
    FakeSivanoCore core;
    TPluginNntpExp plugin{&core};
    // Guarded pointer: it turns null once the window object is deleted, which is what the tests
    // wait for after close().
    QPointer<TfoNntpExplorer> window;

    Explorer() { open(); }
    void open()
    {
        // Execute(0) makes a new window, taken as the last in WindowList; calling open() again
        // after a close gives a fresh window that reads the saved settings.
        plugin.Execute(0);
        window = static_cast<TfoNntpExplorer *>(plugin.WindowList.last());
    }
    // Dereferences window, so it is valid only while a window is open.
    TMessageModel *model() const { return window->Model; }
    // Adds the parts of a post as headers from the server.
    void addPost(const QString &name, const QList<int> &parts, int total, int firstIndex)
    {
        for (int part : parts) {
            // Example: addPost("post", {1, 2}, 2, 10) adds "post (1/2)" at index 11 and "post
            // (2/2)" at index 12, with URLs Group+"11" and Group+"12" and ids "<11@x>" and
            // "<12@x>".
            const int index = firstIndex + part;
            window->AddHeader(QStringLiteral("%1 (%2/%3)").arg(name).arg(part).arg(total), QStringLiteral("poster"), false,
                              Group + QString::number(index), QStringLiteral("<%1@x>").arg(index), QString(), 100,
                              5000, index, QDateTime::currentDateTime());
        }
    }
    // Maps a message's tree node to its model index, used to select, check or double-click that
    // message.
    QModelIndex messageRow(const TMsgsData *message) const { return model()->IndexOf(message->Node); }
};

} // namespace

// Tests of body parsing, preview, downloads of checked messages, download folders, zoom, header
// limits, settings and guarded opening of attachments and links.
class TestNewsExplorerPreview : public QObject
{
    Q_OBJECT

private slots:
    void parseBody_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");
        // The file section is cut out of the text and leaves an empty line in its place, between
        // "text" and "more".
        QTest::newRow("CRLF") << QByteArray("text\r\n//FILE=a.bin\r\nDATA\r\n//END\r\nmore\r\n")
                              << QStringList{"text", "", "more"} << QStringList{"a.bin"} << QList<QByteArray>{"DATA"};
        // Without //END the section runs to the end of the body, and blanks around the name are
        // trimmed.
        QTest::newRow("no end marker") << QByteArray("intro\n//FILE= b.txt \nrest\nof it\n")
                                       << QStringList{"intro"} << QStringList{"b.txt"}
                                       << QList<QByteArray>{"rest\nof it\n"};
        // Only the final line break before //END is dropped: "AB\n\n" gives "AB\n", and text after
        // //END on the same line stays as a line.
        QTest::newRow("LF only keeps the last byte")
            << QByteArray("//FILE=c\nAB\n\n//END tail\n") << QStringList{"tail"} << QStringList{"c"}
            << QList<QByteArray>{"AB\n"};
        // //END ends the data even in the middle of a line, so the data is "xy" and "z" follows as
        // text.
        QTest::newRow("marker inside a line") << QByteArray("//FILE=d\nxy//END\nz")
                                              << QStringList{"", "z"} << QStringList{"d"} << QList<QByteArray>{"xy"};
        // Folder parts are stripped from the name, so "../x" is saved as "x".
        QTest::newRow("name with folders") << QByteArray("//FILE=../x\r\n1\r\n//END\r\n")
                                           << QStringList{""} << QStringList{"x"} << QList<QByteArray>{"1"};
        // Both slash kinds and the blanks count as separators here: "a\\\t9 " leaves only "9".
        QTest::newRow("blank after the folders") << QByteArray("//FILE=a\\\t9 \n1\n//END\n")
                                                 << QStringList{""} << QStringList{"9"} << QList<QByteArray>{"1"};
        // A name that is nothing but ".." gives no file, yet the section still leaves its empty
        // line in the text.
        QTest::newRow("name refused") << QByteArray("//FILE=..\n1\n//END\nafter\n")
                                      << QStringList{"", "after"} << QStringList{} << QList<QByteArray>{};
        // An empty section still yields a file, with empty data.
        QTest::newRow("empty section") << QByteArray("//FILE=e\r\n//END\r\n") << QStringList{""}
                                       << QStringList{"e"} << QList<QByteArray>{""};
        // The marker is case sensitive; a lower-case one stays as ordinary text.
        QTest::newRow("lower-case marker is text") << QByteArray("//file=f\n") << QStringList{"//file=f"}
                                                   << QStringList{} << QList<QByteArray>{};
    }
    void parseBody()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        const TMessageBody body = TMessageBody::Parse(text);
        QCOMPARE(body.Lines, lines);
        QStringList gotNames;
        QList<QByteArray> gotContents;
        // Names and contents are split into two lists so a mismatch in either shows up in its own
        // comparison.
        for (const TBodyFile &file : body.Files) {
            gotNames << file.Name;
            gotContents << file.Data;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotContents, contents);
    }

    // A message row previews through a body download; its reports fill the
    // message panel.
    void preview()
    {
        Explorer explorer;
        explorer.window->show();
        explorer.addPost(QStringLiteral("post"), {1, 2}, 2, 10);
        explorer.addPost(QStringLiteral("single"), {1}, 1, 20);
        const TMsgsData *post = explorer.model()->Messages.front().get();
        QTreeView *tree = explorer.window->MsgTree;

        // A title row previews nothing.
        tree->setCurrentIndex(explorer.model()->IndexOf(post->Node->Parent));
        explorer.window->actPreview->trigger();
        // The title row has no message, so no body download is started.
        QVERIFY(explorer.core.directDownloads.isEmpty());

        tree->setCurrentIndex(explorer.messageRow(post));
        explorer.window->actPreview->trigger();
        QCOMPARE(explorer.core.directDownloads.size(), 1);
        FakeDownload *body = explorer.core.directDownloads.last();
        // The first part of "post" has index 11, so its body comes from Group+"11".
        QCOMPARE(body->Url, Group + QStringLiteral("11"));
        // A preview download is frozen, held in memory, given only a start command and listens for
        // news body events.
        QVERIFY(body->Freezed);
        QCOMPARE(body->KeepInMemory, quint8(1));
        QCOMPARE(body->Commands, (QList<quint8>{dcStart}));
        QCOMPARE(body->Notifier->Events, NotifierEvents::NewsBody);

        // Values set before ReportSize are what the size report copies into the subject and From
        // fields.
        body->Values.insert(QStringLiteral("subject"), QStringLiteral("post (1/2)"));
        body->Values.insert(QStringLiteral("author"), QStringLiteral("poster <p@x>"));
        body->ReportSize(100);
        QCOMPARE(explorer.window->SubjectValue->text(), QStringLiteral("post (1/2)"));
        QCOMPARE(explorer.window->FromValue->text(), QStringLiteral("poster <p@x>"));
        // 50 of 200 bytes is shown as 25%.
        body->ReportProgress(50, 200);
        QCOMPARE(explorer.window->Body->toPlainText(), QStringLiteral("Loading message 25%"));
        // CRLF lines become plain lines, the file section is removed, and the link is found
        // without its trailing period, so the href ends in "/x".
        body->ReportComplete("Hello\r\nsee http://example.org/x.\r\n//FILE=a.txt\r\nabc\r\n//END\r\n");
        QCOMPARE(explorer.window->Body->toPlainText(), QStringLiteral("Hello\nsee http://example.org/x.\n"));
        QVERIFY(explorer.window->Body->toHtml().contains(QLatin1String("href=\"http://example.org/x\"")));
        QVERIFY(explorer.window->AttachButton->isVisible());
        QCOMPARE(explorer.window->AttachMenu->actions().size(), 1);
        QCOMPARE(explorer.window->AttachMenu->actions().first()->text(), QStringLiteral("a.txt"));

        // A double click on another message lets the first download go.
        emit tree->doubleClicked(explorer.messageRow(explorer.model()->Messages.back().get()));
        QCOMPARE(body->Commands.last(), quint8(dcStop));
        FakeDownload *second = explorer.core.directDownloads.last();
        QCOMPARE(second->Url, Group + QStringLiteral("21"));
        // A completion that arrives from the stopped download changes nothing: the menu still
        // holds one entry.
        body->ReportComplete("late");
        QCOMPARE(explorer.window->AttachMenu->actions().size(), 1);

        // A failed download clears the subject, shows the failure text and hides the attachment
        // button.
        second->ReportStatus(dsFailed);
        QVERIFY(explorer.window->SubjectValue->text().isEmpty());
        QCOMPARE(explorer.window->Body->toPlainText(), QStringLiteral("Failed to download this message"));
        QVERIFY(!explorer.window->AttachButton->isVisible());
    }

    // Checked messages are queued part by part with their values.
    void downloadChecked()
    {
        Explorer explorer;
        // "0" turns the folder prompt off, so the parts are queued with no box.
        explorer.core.options.insert(QStringLiteral("MonitorPrompt"), QStringLiteral("0"));
        // Needed so that "holey", which has parts 1, 3 and 5 of 5, is listed at all.
        explorer.model()->ShowIncomplete = true;
        explorer.addPost(QStringLiteral("holey"), {1, 3, 5}, 5, 0);
        explorer.addPost(QStringLiteral("other"), {1}, 1, 100);
        TMsgsData *holey = explorer.model()->Messages.front().get();
        TMsgsData *other = explorer.model()->Messages.back().get();

        // Nothing checked: nothing happens.
        explorer.window->actDownSelection->trigger();
        QVERIFY(explorer.core.valueLists.isEmpty());
        QCOMPARE(explorer.core.startDownloadsCalls, 0);

        // Checking "holey" queues one value list per part that is present: three.
        explorer.model()->SetChecked(explorer.messageRow(holey), true);
        explorer.window->actDownSelection->trigger();
        QCOMPARE(explorer.core.valueLists.size(), 3);
        // The second list is for part 3; the name keeps its trailing space, partscount counts the
        // three parts present rather than the five announced, and "noprompt" follows from the
        // option.
        QCOMPARE(explorer.core.valueLists.at(1),
                 (QStringList{"name=holey ", "part=3", "partscount=3", "noprompt"}));
        // Without the prompt no save path is given, and each download gets only a queue command.
        for (FakeDownload *download : explorer.core.singleDownloads) {
            QCOMPARE(download->SavePath, QString());
            QCOMPARE(download->Commands, (QList<quint8>{dcQueue}));
        }
        QCOMPARE(explorer.core.singleDownloads.at(2)->Url, Group + QStringLiteral("5"));
        // Downloads are started once for the whole batch, not once per part.
        QCOMPARE(explorer.core.startDownloadsCalls, 1);
        // The message is marked downloaded, its check is cleared, and the action remains usable.
        QVERIFY(holey->Downloaded);
        QVERIFY(explorer.model()->CheckedMessages().isEmpty());
        QVERIFY(explorer.window->actDownSelection->isEnabled());

        // A host that gives no download back leaves the message as it was.
        explorer.core.refuseAdd = true;
        // The value list is still built, giving four, but with no download given back the message
        // is not marked.
        explorer.model()->SetChecked(explorer.messageRow(other), true);
        explorer.window->actDownSelection->trigger();
        QCOMPARE(explorer.core.valueLists.size(), 4);
        QVERIFY(!other->Downloaded);
    }

    // With the prompt, the folder chosen is remembered per spool file.
    void downloadFolders()
    {
        Explorer explorer;
        // Fallback folder used when no folder is stored for the spool file.
        explorer.core.options.insert(QStringLiteral("DownloadDir"), QStringLiteral("/downloads/"));
        // Opening the group sets SpoolFileName; folders are stored under its file name only.
        explorer.window->OpenGroup(Group);
        explorer.addPost(QStringLiteral("one"), {1}, 1, 0);
        TMsgsData *message = explorer.model()->Messages.front().get();
        const QString spoolName = QFileInfo(explorer.window->SpoolFileName).fileName();
        QCOMPARE(explorer.window->GetGroupFolder(spoolName), QStringLiteral("/downloads/"));

        // Cancelled: nothing queued, the check stays.
        explorer.model()->SetChecked(explorer.messageRow(message), true);
        explorer.window->actDownSelection->trigger();
        // The prompt shows its title and starts at the fallback folder.
        QCOMPARE(explorer.boxes->Shown.last(), QStringLiteral("folder: Choose directory|/downloads/"));
        QVERIFY(explorer.core.valueLists.isEmpty());

        const QString first = explorer.folder.filePath(QStringLiteral("first"));
        const QString second = explorer.folder.filePath(QStringLiteral("second/"));
        explorer.boxes->answer(first);
        explorer.window->actDownSelection->trigger();
        // A slash is added to the chosen folder when it has none.
        QCOMPARE(explorer.core.singleDownloads.last()->SavePath, first + QLatin1Char('/'));
        // Another spool file's entry is stored first, so the settings show two entries in order.
        explorer.window->SetGroupFolder(QStringLiteral("other.hsp"), QStringLiteral("/else"));
        // Checked again, because the earlier download cleared the check.
        explorer.model()->SetChecked(explorer.messageRow(message), true);
        explorer.boxes->answer(second);
        explorer.window->actDownSelection->trigger();
        // This time the prompt starts at the folder kept from the first answer.
        QCOMPARE(explorer.boxes->Shown.last(), QStringLiteral("folder: Choose directory|") + first);
        // The second folder already ends in a slash, so none is added.
        QCOMPARE(explorer.core.singleDownloads.last()->SavePath, second);

        // Two children only: choosing again for the same spool file replaces its entry, which now
        // holds the latest folder.
        const XmlElement *folders = explorer.plugin.Settings.root()->child(QStringLiteral("Directories"));
        QVERIFY(folders);
        QCOMPARE(folders->childCount(), 2);
        QCOMPARE(folders->childAt(0)->attribute(QStringLiteral("Name")), QStringLiteral("other.hsp"));
        QCOMPARE(folders->childAt(1)->attribute(QStringLiteral("Name")), spoolName);
        QCOMPARE(folders->childAt(1)->attribute(QStringLiteral("Directory")), second);
    }

    // A folder that cannot take the parts: nothing is queued, the user is
    // told, the messages stay as they were and the folder is not kept.
    void unwritableFolderIsRefused()
    {
        Explorer explorer;
        explorer.window->OpenGroup(Group);
        explorer.addPost(QStringLiteral("one"), {1}, 1, 0);
        TMsgsData *message = explorer.model()->Messages.front().get();
        const QString spoolName = QFileInfo(explorer.window->SpoolFileName).fileName();
        // A folder under a file can never be made.
        QVERIFY(writeFile(explorer.folder.filePath(QStringLiteral("plain")), "x"));
        // A folder path whose parent is a plain file, so it cannot be created.
        const QString blocked = explorer.folder.filePath(QStringLiteral("plain/sub"));
        explorer.model()->SetChecked(explorer.messageRow(message), true);
        explorer.boxes->answer(blocked);
        explorer.window->actDownSelection->trigger();
        QVERIFY(explorer.core.valueLists.isEmpty());
        QVERIFY(!message->Downloaded);
        QCOMPARE(explorer.boxes->Shown.last(),
                 QStringLiteral("info: Nothing is downloaded: the folder %1 cannot be written. Choose another folder.").arg(blocked));
        // The refused folder is not stored for the spool file.
        QVERIFY(explorer.window->GetGroupFolder(spoolName) != blocked);
        QVERIFY(explorer.model()->CheckedMessages().contains(message));

        // Without the prompt the download folder is held to the same.
        explorer.core.options.insert(QStringLiteral("MonitorPrompt"), QStringLiteral("0"));
        // The fallback folder is now the blocked one and is used with no prompt.
        explorer.core.options.insert(QStringLiteral("DownloadDir"), blocked);
        explorer.window->actDownSelection->trigger();
        QVERIFY(explorer.core.valueLists.isEmpty());
        QVERIFY(!message->Downloaded);
    }

    void zoomStopsAtItsBounds()
    {
        Explorer explorer;
        TBodyView *body = explorer.window->Body;
        // Sends a Ctrl+wheel event to the viewport; 120 is one wheel notch.
        auto wheel = [body](int delta) {
            QWheelEvent event(QPointF(5, 5), body->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(body->viewport(), &event);
        };
        // Forty notches go past both ends, so the point size must stop at each bound.
        for (int i = 0; i < 40; ++i)
            wheel(120);
        QCOMPARE(body->PointSize(), TBodyView::MaxPoints);
        for (int i = 0; i < 40; ++i)
            wheel(-120);
        QCOMPARE(body->PointSize(), TBodyView::MinPoints);
    }

    void headerCounts()
    {
        Explorer explorer;
        // The 50k preset sets the limit to 50000 directly.
        explorer.window->actHeaders50k->trigger();
        QCOMPARE(explorer.window->HeadersLimit, 50000);
        explorer.boxes->answer(QStringLiteral("5000"));
        // The custom box offers the current limit, 50000, as its starting text.
        explorer.window->actHeadersCustom->trigger();
        QCOMPARE(explorer.window->HeadersLimit, 5000);
        QCOMPARE(explorer.boxes->Shown.last(),
                 QStringLiteral("input: Headers to download|How much headers would you like to download?|50000"));
        QVERIFY(explorer.window->actHeadersCustom->isChecked());
        // A non-numeric answer leaves the limit at 5000.
        explorer.boxes->answer(QStringLiteral("abc"));
        explorer.window->actHeadersCustom->trigger();
        QCOMPARE(explorer.window->HeadersLimit, 5000);
        explorer.window->HeadersLimit = 10000;
        // Setting the limit by hand and calling CheckHeadersItem checks the preset that matches
        // it.
        explorer.window->CheckHeadersItem();
        QVERIFY(explorer.window->actHeaders10k->isChecked());
    }

    // Every element written on close comes back on opening; "History" keeps
    // its place, the others move to the end.
    void settingsRoundTrip()
    {
        Explorer explorer;
        XmlElement *root = explorer.plugin.Settings.root();
        // The root is seeded with History, a Headers element holding "1" and NntpSelect, to check
        // element order and that Headers is not written twice.
        root->addChild(QStringLiteral("History"));
        root->addChild(QStringLiteral("Headers"), QStringLiteral("1"));
        root->addChild(QStringLiteral("NntpSelect"));
        TfoNntpExplorer *window = explorer.window;
        // Three group paths on two servers; after reopening they form two top-level items.
        window->AddTreePath(QStringLiteral("news://s1/g.one/"));
        window->AddTreePath(QStringLiteral("news://s1/g.two/"));
        window->AddTreePath(QStringLiteral("news://s2/g.three/"));
        window->HeadersLimit = 100000;
        window->actShowIncomplete->setChecked(true);
        window->actShowSingle->setChecked(false);
        window->actShowAll->setChecked(true);
        // Return applies the filter, which is stored as the mask "*holiday*".
        window->FilterBox->setText(QStringLiteral("holiday"));
        emit window->FilterBox->returnPressed();
        window->MsgTree->header()->hideSection(TMessageModel::colAuthor);
        window->Splitter->setSizes({222, 500});
        window->resize(700, 500);
        // Closing writes the settings; the wait lasts until the window object is deleted.
        QVERIFY(window->close());
        QTRY_VERIFY(explorer.window.isNull());

        QStringList order;
        for (const XmlElement *child : root->children())
            order << child->name();
        QCOMPARE(order.first(), QStringLiteral("History"));
        // History stays first, so NntpSelect, which was not rewritten, moves up to place 1 and the
        // written elements follow.
        QCOMPARE(order.indexOf(QStringLiteral("NntpSelect")), 1);
        const XmlElement *history = root->child(QStringLiteral("History"));
        // History keeps each added path in the order it was added.
        QCOMPARE(history->childCount(), 3);
        QCOMPARE(history->childAt(2)->attribute(QStringLiteral("Value")), QStringLiteral("news://s2/g.three/"));
        const XmlElement *filters = root->child(QStringLiteral("Filters"));
        QCOMPARE(filters->attribute(QStringLiteral("Value")), QStringLiteral("*holiday*"));
        // A checked filter is written as "-1", an unchecked one as "0".
        QCOMPARE(filters->attribute(QStringLiteral("Incomplete")), QStringLiteral("-1"));
        QCOMPARE(filters->attribute(QStringLiteral("Single")), QStringLiteral("0"));
        QCOMPARE(root->child(QStringLiteral("Headers"))->value(), QStringLiteral("100000"));
        // The seeded Headers element holding "1" was replaced, not joined by a second one.
        QCOMPARE(root->children(QStringLiteral("Headers")).size(), 1);

        explorer.open();
        window = explorer.window;
        QCOMPARE(window->NewsTree->topLevelItemCount(), 2);
        QVERIFY(window->NewsTree->topLevelItem(0)->isExpanded());
        QCOMPARE(window->HeadersLimit, 100000);
        QVERIFY(window->actShowIncomplete->isChecked());
        QVERIFY(!window->actShowSingle->isChecked());
        QVERIFY(window->actShowAll->isChecked());
        // actShowSmall was never touched and comes back checked.
        QVERIFY(window->actShowSmall->isChecked());
        QCOMPARE(window->Model->FilterMask, QStringLiteral("*holiday*"));
        QVERIFY(window->MsgTree->header()->isSectionHidden(TMessageModel::colAuthor));
        QCOMPARE(window->Splitter->sizes().first(), 222);
        QCOMPARE(window->size(), QSize(700, 500));
        window->close();
        QTRY_VERIFY(explorer.window.isNull());

        // A file without the elements gives the defaults.
        while (root->childCount() > 0)
            root->removeChild(root->childAt(0));
        explorer.open();
        window = explorer.window;
        // With no settings the limit is 0, no groups are listed and the filter actions take their
        // defaults.
        QCOMPARE(window->HeadersLimit, 0);
        QCOMPARE(window->NewsTree->topLevelItemCount(), 0);
        QVERIFY(!window->actShowIncomplete->isChecked());
        QVERIFY(window->actShowSmall->isChecked());
        QVERIFY(window->actShowSingle->isChecked());
        QVERIFY(window->actShowMulti->isChecked());
        QVERIFY(!window->actShowNew->isChecked());
        QVERIFY(!window->actShowAll->isChecked());
        QVERIFY(window->Model->FilterMask.isEmpty());
    }

    // What is opened goes to the program's opener through the host:
    // scripts and odd addresses never, a file only after a Yes, always from
    // inside the window's own temporary folder.
    void openingIsGuarded()
    {
        Explorer explorer;
        TfoNntpExplorer *window = explorer.window;
        // Three sections: a shell script, a name with folders that becomes "x", and notes.txt.
        window->ShowBody("//FILE=run.sh\n#!/bin/sh\necho hi\n//END\n//FILE=../../x\nplain\n//END\n//FILE=notes.txt\nhello\n//END\n");
        QCOMPARE(window->Attachments.size(), 3);
        QCOMPARE(window->Attachments.at(1).Name, QStringLiteral("x"));

        window->OpenAttachment(0);  // a script: refused without a question
        QCOMPARE(explorer.boxes->Beeps, 1);
        // Scripts a No for the next question, the one about notes.txt.
        explorer.boxes->cancel();
        window->OpenAttachment(2);  // No: nothing opened
        QCOMPARE(explorer.boxes->Shown.last(), QStringLiteral("question: Do you want to open notes.txt?"));
        // Scripts a Yes for the next question, so attachment 1, saved as "x", is opened.
        explorer.boxes->answer();
        window->OpenAttachment(1);
        window->OpenLink(QStringLiteral("javascript:alert(1)"));
        window->OpenLink(QStringLiteral("file:///etc/passwd"));
        // Three beeps: the script and both refused links.
        QCOMPARE(explorer.boxes->Beeps, 3);
        window->OpenLink(QStringLiteral("https://example.org/"));
        const QStringList opened = explorer.core.opened;
        // Only the "x" file and the https link reach the opener, file first.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), QStringLiteral("https://example.org/"));
        const QString file = opened.first();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("x"));
        QCOMPARE(readFile(file), QByteArray("plain"));
        const QString temporary = QFileInfo(file).absolutePath();
        // The temporary folder gives group and others neither read nor execute rights, and the
        // written file is not executable by its owner.
        QCOMPARE(QFileInfo(temporary).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(!(QFileInfo(file).permissions() & QFile::ExeOwner));
        // notes.txt was refused; whether or not it was written to the folder, any such file must
        // hold its own data.
        QVERIFY(!QFileInfo::exists(QDir(temporary).filePath(QStringLiteral("notes.txt"))) ||
                readFile(QDir(temporary).filePath(QStringLiteral("notes.txt"))) == "hello");

        // A plain click saves where the user says.
        explorer.boxes->answer(explorer.folder.filePath(QStringLiteral("saved.txt")));
        // A plain click asks where to save, offering the attachment's name.
        window->AttachmentClicked(2, false);
        QCOMPARE(explorer.boxes->Shown.last(), QStringLiteral("save: |notes.txt"));
        QCOMPARE(readFile(explorer.folder.filePath(QStringLiteral("saved.txt"))), QByteArray("hello"));
        // A save that fails says so, with the system's reason.
        const QString nowhere = explorer.folder.filePath(QStringLiteral("saved.txt/inside.txt"));
        explorer.boxes->answer(nowhere);
        window->AttachmentClicked(2, false);
        QVERIFY2(explorer.boxes->Shown.last().startsWith(QStringLiteral("info: ") + nowhere + QStringLiteral(" could not be saved: ")),
                 qPrintable(explorer.boxes->Shown.last()));
        // The same failure is also written to the window's log.
        QVERIFY(window->LogLines().last().startsWith(nowhere + QStringLiteral(" could not be saved: ")));

        // The temporary folder goes with the window.
        window->close();
        QTRY_VERIFY(explorer.window.isNull());
        // Once the window is deleted its temporary folder is gone.
        QVERIFY(!QFileInfo::exists(temporary));
    }
};

QTEST_MAIN(TestNewsExplorerPreview)
#include "tst_newsexplorerpreview.moc"
