/*
 * Tests how the controller reached through ControllerScope reads and writes Options.xml. The cases
 * cover a full load and save round trip, saving to another file without project files, the
 * language picked on a first launch, backups of unreadable files, and exit steps run before any
 * load. Each test creates a ControllerScope first, then sets the registry mark or writes the input
 * file, and only then calls LoadFromFile. The scope also provides the Folder, ConfigHome, Windows
 * and log() that the checks inspect.
 */
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "base/programfolder.h"
#include "core/sucker.h"
#include "base/xmldocument.h"
#include "platform/userregistry.h"
#include "common/controllerscope.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTest>

namespace {

// Every test writes its input to this path and reads the saved result back from it.
QString optionsPath()
{
    return ProgramFolder::filePath(QStringLiteral("Options.xml"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failing QVERIFY here returns only from this helper, but it still marks the calling test as
    // failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList childNames(const XmlElement *e)
{
    // Keeps document order and any duplicates, so the order and count checks on these names stay
    // meaningful.
    QStringList names;
    for (const XmlElement *c : e->children())
        names.append(c->name());
    return names;
}

// Sets the registry's first-launch mark, as an earlier start left it.
void markLaunched()
{
    UserRegistry key;
    // firstLaunch reads this same FirstLaunch key back from the ini file under ConfigHome.
    key.setValue(QStringLiteral("FirstLaunch"), 0);
}

// A settings document with its parts in another order than the program
// writes them, each holding something the program must keep.
const char StoredOptions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Options Version=\"1.1\">\n"
    "  <UseLog>-1</UseLog>\n"
    "  <Language>German</Language>\n"
    "  <Statistics><Downloads><Total Value=\"12\"/></Downloads></Statistics>\n"
    "  <Sounds><DownAdded>added.wav</DownAdded></Sounds>\n"
    "  <Skins Down=\"Blue\"/>\n"
    "  <HistoryCats/>\n"
    "  <Popups><Opera>-1</Opera></Popups>\n"
    "  <Plugins><DownHttp><Retries>4</Retries></DownHttp></Plugins>\n"
    "  <Shortcuts><DownAdd Active=\"0\"/></Shortcuts>\n"
    "  <DownloadDir>/data/downloads/</DownloadDir>\n"
    "  <Projects/>\n"
    "</Options>\n";

} // namespace

class TestOptionsDocument : public QObject
{
    Q_OBJECT

private slots:
    // StoredOptions lacks a History part and puts Language before the other parts, so the expected
    // output order must come from the save step.
    void roundTripKeepsEveryPartInFixedOrder()
    {
        ControllerScope s;
        markLaunched();
        writeFile(optionsPath(), StoredOptions);
        s->LoadFromFile(optionsPath());
        QVERIFY(s->Loaded);
        QCOMPARE(s->OptionsFile, optionsPath());
        QCOMPARE(s->Options->GetStr(optLanguage), QStringLiteral("German"));
        QCOMPARE(s->Options->GetStr(optDownloadDir), QStringLiteral("/data/downloads/"));
        // Loading also logs the launch.
        QVERIFY(s.log().contains(QStringLiteral("Application Launched")));

        // A changed value is needed so the second load can show that the saved number, 900, is
        // read back.
        s->Options->SetInt(optMainFrameLeft, 900);
        int boundsAsked = 0;
        // Save must ask for the window bounds exactly once before writing.
        s->OnSaveBounds = [&](TSucker *) { ++boundsAsked; };
        s->Save();
        QCOMPARE(boundsAsked, 1);
        // The saved file may carry no read or write bit for group or others.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(optionsPath()) & others, QFile::Permissions());

        XmlDocument saved;
        QVERIFY(saved.loadFromFile(optionsPath()));
        const XmlElement *root = saved.root();
        QCOMPARE(root->name(), QStringLiteral("Options"));
        QCOMPARE(root->attribute(QStringLiteral("Version")), QStringLiteral("1.1"));
        const QStringList names = childNames(root);
        // The parts come first in this order, whatever their order in the input. History is absent
        // from the input but must still be written.
        const QStringList parts = {"Shortcuts", "Projects", "History", "Sounds", "Popups",
                                   "Statistics", "Skins", "HistoryCats", "Plugins"};
        QCOMPARE(names.mid(0, parts.size()), parts);
        // Then the options, in index order, each once.
        const QStringList options = names.mid(parts.size());
        // This keeps only the known names, each once, in index order. It equals the list that was
        // read only when no option is unknown, repeated or out of order.
        QStringList inIndexOrder;
        for (int i = 0; i < OptionCount; ++i)
            if (options.contains(TOptions::OptionName(i)))
                inIndexOrder.append(TOptions::OptionName(i));
        QCOMPARE(options, inIndexOrder);
        // This counts across the whole root, so Language cannot appear both as a part and as an
        // option.
        QCOMPARE(names.count(QStringLiteral("Language")), 1);
        // MainWidth is not in the input, so options left at their defaults are written too.
        QVERIFY(options.contains(QStringLiteral("MainWidth")));
        // SaveHistory is off: the history's element is there, empty.
        QCOMPARE(root->child(QStringLiteral("History"))->childCount(), 0);

        // Parts whose owners are not this controller's business survive.
        QCOMPARE(root->child(QStringLiteral("Shortcuts"))->child(QStringLiteral("DownAdd"))->attribute(QStringLiteral("Active")),
                 QStringLiteral("0"));
        QCOMPARE(root->child(QStringLiteral("Popups"))->childValue(QStringLiteral("Opera")), QStringLiteral("-1"));
        QCOMPARE(root->child(QStringLiteral("Skins"))->attribute(QStringLiteral("Down")), QStringLiteral("Blue"));
        QCOMPARE(root->child(QStringLiteral("Sounds"))->childValue(QStringLiteral("DownAdded")),
                 QStringLiteral("added.wav"));
        QVERIFY(root->child(QStringLiteral("Statistics"))->child(QStringLiteral("Downloads")));
        QCOMPARE(root->child(QStringLiteral("Plugins"))->child(QStringLiteral("DownHttp"))->childValue(QStringLiteral("Retries")),
                 QStringLiteral("4"));

        // A second program reads what the first wrote.
        ControllerScope again;
        markLaunched();
        // This copies what the first scope saved to the path the second scope loads from.
        QFile::copy(s.Folder.filePath(QStringLiteral("Options.xml")), optionsPath());
        again->LoadFromFile(optionsPath());
        QCOMPARE(again->Options->GetStr(optLanguage), QStringLiteral("German"));
        QCOMPARE(again->Options->GetInt(optMainFrameLeft), 900);
        // FirstLaunch stays false because markLaunched ran before this load.
        QVERIFY(!again->Options->FirstLaunch);
    }

    void writtenToTheNamedFileWithoutProjectFiles()
    {
        ControllerScope s;
        markLaunched();
        s->LoadFromFile(optionsPath());
        TSProject *project = s->Projects->AddWeb();
        project->File = s.Folder.filePath(QStringLiteral("site.spf"));
        const QString other = s.Folder.filePath(QStringLiteral("other.xml"));
        // Passing false must write only the named file. The project's own file is not created, but
        // its path is still recorded.
        QVERIFY(s->SaveToFile(other, false));
        QVERIFY(!QFile::exists(project->File));
        XmlDocument saved;
        QVERIFY(saved.loadFromFile(other));
        QCOMPARE(saved.root()->child(QStringLiteral("Projects"))->childAt(0)->attribute(QStringLiteral("File")),
                 project->File);
        // A plain Save does write the project file.
        s->Save();
        QVERIFY(QFile::exists(project->File));
    }

    void firstLaunch_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("launchedBefore");
        QTest::addColumn<QString>("storedLanguage");
        QTest::addColumn<QString>("language");

        // On a first launch, every fr_ locale gives French and the other locales give English. The
        // locale also wins over a stored language. Once launched before, the stored language is
        // kept, and with no settings file English is used.
        QTest::newRow("France") << "fr_FR" << false << QString() << "French";
        QTest::newRow("Belgium") << "fr_BE" << false << QString() << "French";
        QTest::newRow("Canada") << "fr_CA" << false << QString() << "French";
        QTest::newRow("Switzerland") << "fr_CH" << false << QString() << "French";
        QTest::newRow("Sweden") << "sv_SE" << false << QString() << "English";
        QTest::newRow("Hungary") << "hu_HU" << false << QString() << "English";
        QTest::newRow("French system, stored language, first launch") << "fr_FR" << false << "German" << "French";
        QTest::newRow("later start keeps the stored language") << "fr_FR" << true << "German" << "German";
        QTest::newRow("settings deleted, registry kept") << "fr_FR" << true << QString() << "English";
    }

    void firstLaunch()
    {
        QFETCH(QString, locale);
        QFETCH(bool, launchedBefore);
        QFETCH(QString, storedLanguage);
        QFETCH(QString, language);

        // The default locale is set only around the load and restored right after it, so later
        // rows see the original locale.
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        ControllerScope s;
        if (launchedBefore)
            markLaunched();
        if (!storedLanguage.isEmpty())
            writeFile(optionsPath(), "<Options><Language>" + storedLanguage.toUtf8() + "</Language></Options>");
        s->LoadFromFile(optionsPath());
        QLocale::setDefault(previous);

        QCOMPARE(s->Options->GetStr(optLanguage), language);
        QCOMPARE(s->Options->FirstLaunch, !launchedBefore);
        const QSettings registry(s.ConfigHome.filePath(QStringLiteral("Volmund/Sivano.ini")), QSettings::IniFormat);
        QCOMPARE(registry.value(QStringLiteral("FirstLaunch")).toInt(), 0);
        // toInt gives 0 for a missing key too, so contains tells a stored 0 apart from no value at
        // all.
        QVERIFY(registry.contains(QStringLiteral("FirstLaunch")));
    }

    void brokenFileIsKeptAndDefaultsUsed_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The rows are a truncated element, an empty file, and well-formed XML whose root is not
        // Options.
        QTest::newRow("not XML") << QByteArray("<Options><UseLog>-1</UseLog><Language>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another document") << QByteArray("<Project Type=\"Web\"><Name>x</Name></Project>");
    }

    void brokenFileIsKeptAndDefaultsUsed()
    {
        QFETCH(QByteArray, content);
        ControllerScope s;
        markLaunched();
        writeFile(optionsPath(), content);
        // An earlier broken file is not written over either.
        writeFile(TSucker::BrokenOptionsName(optionsPath()), "older");
        const QString backup = optionsPath() + QStringLiteral(".broken-2");

        s->LoadFromFile(optionsPath());
        QVERIFY(s->Loaded);
        QCOMPARE(readFile(backup), content);
        QCOMPARE(readFile(optionsPath() + QStringLiteral(".broken")), QByteArray("older"));
        // The user gets exactly one message, and both it and the log name the backup path.
        QCOMPARE(s.Windows->Messages.size(), 1);
        QVERIFY(s.Windows->Messages.first().contains(backup));
        QVERIFY(s.log().contains(backup));
        QCOMPARE(s->Options->GetStr(optLanguage), QStringLiteral("English"));
        // Every option falls back to its default, for example UseLog reverts to
        // TOptions::DefaultBool.
        QCOMPARE(s->Options->GetBool(optUseLog), TOptions::DefaultBool(optUseLog));

        // A later Save writes a new, parsable file and leaves the backup untouched.
        s->Save();
        XmlDocument fresh;
        QVERIFY(fresh.loadFromFile(optionsPath()));
        QCOMPARE(readFile(backup), content);
    }

    void nothingWrittenBeforeTheSettingsWereRead()
    {
        ControllerScope s;
        writeFile(optionsPath(), StoredOptions);
        // With LoadFromFile never called, the exit steps must leave the stored file byte for byte
        // as it was.
        s->runExitSteps();
        QCOMPARE(readFile(optionsPath()), QByteArray(StoredOptions));
    }
};

QTEST_MAIN(TestOptionsDocument)
#include "tst_optionsdocument.moc"
