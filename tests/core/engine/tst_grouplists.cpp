/*
 * Checks TSGroupLists and its download notifier. One data-driven test feeds log lines, a value and
 * a final status to the notifier and compares the messages shown to the user. Two tests check the
 * pointers each side keeps to the other when either is destroyed first. The remaining tests cover
 * the refused download without a news plug-in and the list of servers and list files drawn from
 * the options. Each test runs inside a ControllerScope, whose Windows collects the messages and
 * whose Folder serves as the program folder.
 */
#include "base/xmldocument.h"
#include "common/controllerscope.h"
#include "contract/shorttext.h"
#include "core/engine/grouplists.h"
#include "core/options.h"
#include "core/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

class TestGroupLists : public QObject
{
    Q_OBJECT

private slots:
    // What the server said, and how the download ended, reach the user.
    void listNotifier_data()
    {
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        // On failure the message starts with this header; the kept log lines follow after a blank
        // line.
        const QString failed = Strings::NewErrorList2 + QStringLiteral("\r\n");
        // Only lines that begin with '=' are kept, trimmed: " =dropped" has a leading blank and
        // "other" no '=', so they are left out. Status 5 yields one message holding the two kept
        // lines, each ending in "\n".
        QTest::newRow("kept and dropped lines, failure")
            << QStringList{"=200 list follows ", " =dropped", "other", "=500 gone\t"} << "" << "" << 5
            << QStringList{failed + QStringLiteral("\n=200 list follows\n=500 gone\n")};
        // A logged "=a" shows nothing when the status is 3, so kept lines only reach the user on
        // failure.
        QTest::newRow("done, nothing shown") << QStringList{"=a"} << "" << "" << 3 << QStringList{};
        QTest::newRow("groups counted") << QStringList{} << "groupscount" << "1234" << 3
                                        << QStringList{Strings::formatText(Strings::GroupDownloaded, {"1234"})};
        // A count that is not a number is reported as "0".
        QTest::newRow("count not a number") << QStringList{} << "groupscount" << "many" << 3
                                            << QStringList{Strings::formatText(Strings::GroupDownloaded, {"0"})};
        QTest::newRow("other value") << QStringList{} << "size" << "12" << 3 << QStringList{};
    }
    void listNotifier()
    {
        QFETCH(QStringList, logs);
        QFETCH(QString, valueName);
        QFETCH(QString, value);
        QFETCH(int, status);
        ControllerScope scope;
        TSGroupLists lists;
        auto notifier = std::make_unique<TSGroupListNotifier>(&lists);
        QCOMPARE(int(notifier->Events), 48);
        for (const QString &line : logs)
            notifier->OnLog(line);
        if (!valueName.isEmpty())
            notifier->OnSetValue(valueName, value);
        notifier->OnStatus(quint8(status));
        // QTEST compares the collected messages with this row's "messages" column.
        QTEST(scope.Windows->Messages, "messages");
    }

    // The owner lets go of its list download when it goes: the download
    // is told to stop, and its later reports still reach the user.
    void listDownloadOutlivesItsOwner()
    {
        ControllerScope scope;
        auto lists = std::make_unique<TSGroupLists>();
        auto *notifier = new TSGroupListNotifier(lists.get());
        lists->Notifier = notifier;
        // The unique_ptr frees the notifier here, so the notifier can outlive lists, which keeps
        // only a pointer to it.
        std::unique_ptr<TSGroupListNotifier> owned(notifier);
        lists.reset();
        // Destroying the owner clears the notifier's back link, so later reports do not reach a
        // freed TSGroupLists.
        QVERIFY(!notifier->Owner);
        notifier->OnLog(TShortText("=late line"));
        notifier->OnStatus(5);
        // The late log line and status 5 still give one message, the failure report.
        QCOMPARE(scope.Windows->Messages.size(), 1);
        owned.reset();

        // A notifier freed while its owner lives clears the owner's link.
        TSGroupLists alive;
        auto *second = new TSGroupListNotifier(&alive);
        alive.Notifier = second;
        delete second;
        // Deleting the notifier first clears the owner's Notifier, so the owner is not left
        // holding a freed pointer.
        QVERIFY(!alive.Notifier);
    }

    // Without a news plug-in no download results, and none is kept.
    void noDownloadWithoutNewsPlugin()
    {
        ControllerScope scope;
        TSGroupLists lists;
        // No news plug-in is set up in the scope, so StartDownload returns false and leaves
        // Notifier unset.
        QVERIFY(!lists.StartDownload(QStringLiteral("news.example"), TGroupListNotifier::Refresh));
        QVERIFY(!lists.Notifier);
    }

    // The servers come from the settings in their order; each one's list
    // file is the one its settings name, or one of that name in the
    // program folder.
    void serversAndListFiles()
    {
        ControllerScope scope;
        // With no hosts in the options yet, the server list is empty.
        QVERIFY(TSGroupLists::Servers().isEmpty());
        const QString named = scope.Folder.filePath(QStringLiteral("lists/first.grp"));
        QVERIFY(QDir().mkpath(QFileInfo(named).path()));
        for (const QString &file : {named, scope.Folder.filePath(QStringLiteral("second.grp"))}) {
            QFile list(file);
            QVERIFY(list.open(QIODevice::WriteOnly));
        }
        XmlElement *hosts = scope->Options->GetNntpHosts();
        XmlElement *first = hosts->addChild(QStringLiteral("Host"));
        first->setAttribute(QStringLiteral("Name"), QStringLiteral("news.first"));
        first->setAttribute(QStringLiteral("File"), named);
        XmlElement *second = hosts->addChild(QStringLiteral("Host"));
        second->setAttribute(QStringLiteral("Name"), QStringLiteral("news.second"));
        // This file does not exist, so ListFile falls back to "second.grp" in the program folder,
        // created above.
        second->setAttribute(QStringLiteral("File"), QStringLiteral("/gone/second.grp"));
        // Servers lists the Host elements' Name attributes in document order.
        QCOMPARE(TSGroupLists::Servers(), (QStringList{"news.first", "news.second"}));
        QCOMPARE(TSGroupLists::ListFile(QStringLiteral("news.first")), named);
        QCOMPARE(TSGroupLists::ListFile(QStringLiteral("news.second")),
                 scope.Folder.filePath(QStringLiteral("second.grp")));
        // A host absent from the options has no list file at all.
        QVERIFY(TSGroupLists::ListFile(QStringLiteral("news.unknown")).isEmpty());
    }
};

QTEST_MAIN(TestGroupLists)
#include "tst_grouplists.moc"
