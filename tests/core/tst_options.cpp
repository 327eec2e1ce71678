#include "core/options.h"

#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Loads a document given as XML text; the root is named "Options".
void load(TOptions &options, const QByteArray &xml)
{
    XmlDocument doc;
    QVERIFY2(doc.loadFromData(xml), qPrintable(doc.errorString()));
    options.LoadFromXml(doc.root());
}

QStringList childNames(const XmlElement *e)
{
    QStringList names;
    for (const XmlElement *c : e->children())
        names.append(c->name());
    return names;
}

QStringList filterItems(const XmlElement *section)
{
    QStringList values;
    for (const XmlElement *c : section->children()) {
        if (c->name() != QLatin1String("Item"))
            return {QStringLiteral("unexpected child ") + c->name()};
        values.append(c->attribute(QStringLiteral("Value")));
    }
    return values;
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Every index answers its default of the type it is read as, and the
    // defaults its type does not use are empty, true and 0.
    void defaults()
    {
        const QStringList trueBools{
            "MinimizeClose", "StartMinimized", "ShowDetails", "TipOfTheDay", "DownloadHide", "MonitorPrompt",
            "HistoryNoProject", "BinaryFirst", "DropVisible", "ConfHistory", "ConfProject", "ConfDown",
            "AvoidCollisions", "RetrieveDate", "MonitorExplorer", "MonitorNetscape", "MinimizeTray",
            "AutoRestore", "AutoCloseMsg", "LaunchWindows", "HintsMinimized", "ShowGrids", "ShowBar",
            "DisplaySmallSize", "UseLog", "Filtering", "WebNoDialog", "HintNewDownload", "HintDownEnd",
            "HintDownError", "HintPrjEnded", "HintSpamKilled", "NoHintsNNTP", "DetailedDownProp",
            "MonitorLeech", "DownAutoStart"};
        const QStringList falseBools{
            "SaveHistory", "ProjectSound", "NoSound", "RememberDir", "MonitorCtrl", "MonitorDisabled",
            "MonitorClipboard", "MinimizeDone", "HintsDisabled", "RestoreSimple", "DetailLog",
            "HintPopupKilled", "SupportRobot", "ShowDownloadsTray", "AutoShowDownloads", "DisableMentorix",
            "SpeedIndicator", "DownAutoExecute"};
        const QHash<QString, qint64> ints{
            {"CounterType", 0}, {"DetailsHeight", 50}, {"ErrorWait", 10}, {"MiscMaxDown", 3},
            {"LimitHistory", 5000}, {"DropAlpha", 200}, {"DropTop", 0}, {"DropLeft", 0}, {"NntpCycling", 30},
            {"MainWidth", 400}, {"MainHeight", 600}, {"MainTop", 0}, {"MainLeft", 0}, {"ThreadPriority", 3},
            {"DownloadPriority", 100}, {"AutoCloseDelay", 5}, {"BarWidth", 100}, {"ProjectAutoSave", 15},
            {"AddUrlsWidth", 450}, {"AddUrlsHeight", 420}, {"LastUpdateCheck", 0}, {"OptionsWidth", 0},
            {"OptionsHeight", 0}, {"AutoDownloads", 5}};
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/');
        const QHash<QString, QString> texts{
            {"DownloadDir", downloads}, {"SelectedPage", "AllDownloads"}, {"NntpSpool", ""},
            {"ToolBarPositions", ""}, {"AnonEmail", "anonymous@example.com"}, {"ProjectHistory", ""},
            {"MonitorIgnore", ""}, {"MonitorExt", ".zip,.exe,.rar,.ace,.tar"}, {"Language", ""},
            {"Antivirus", ""}, {"AntivirusParams", "%file%"}, {"AntiExtensions", ""}, {"DownloadPaths", ""}};
        const QStringList others{"NntpHosts", "Proxies", "DropSize", "Columns", "Filters", "Scheduler"};

        QCOMPARE(trueBools.size() + falseBools.size() + ints.size() + texts.size() + others.size(),
                 int(OptionCount));
        QCOMPARE(TOptions::OptionName(optMinimizeClose), QStringLiteral("MinimizeClose"));
        QCOMPARE(TOptions::OptionName(optDownAutoExecute), QStringLiteral("DownAutoExecute"));

        TOptions options;
        QSet<QString> seen;
        for (int i = 0; i < OptionCount; ++i) {
            const QString name = TOptions::OptionName(i);
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen.insert(name);
            const bool isBool = trueBools.contains(name) || falseBools.contains(name);
            QVERIFY2(isBool || ints.contains(name) || texts.contains(name) || others.contains(name),
                     qPrintable(name));
            QCOMPARE(options.GetBool(i), isBool ? trueBools.contains(name) : true);
            QCOMPARE(options.GetInt(i), ints.value(name, 0));
            QCOMPARE(options.GetStr(i), texts.value(name));
        }
        QCOMPARE(options.GetDir(optDownloadDir), downloads);
        QCOMPARE(options.ExtList.items(), (QStringList{".zip", ".exe", ".rar", ".ace", ".tar"}));
        QVERIFY(options.IgnoreList.isEmpty());
        QVERIFY(options.Filters.isEmpty());

        // A fresh instance writes no option element, only the plug-ins area.
        XmlElement root(QStringLiteral("Options"));
        options.SaveToXml(&root);
        QCOMPARE(childNames(&root), QStringList{"Plugins"});
        QCOMPARE(root.child(QStringLiteral("Plugins"))->childCount(), 0);
    }

    // Stored texts as each type reads them; element names ignore case.
    void parsing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("int") << int(optDropAlpha) << "120" << QVariant(qint64(120));
        QTest::newRow("int negative") << int(optMainFrameWidth) << "-40" << QVariant(qint64(-40));
        QTest::newRow("int blanks") << int(optMainFrameWidth) << " 7 " << QVariant(qint64(7));
        QTest::newRow("int 64-bit") << int(optLastUpdateCheck) << "9876543210" << QVariant(qint64(9876543210));
        QTest::newRow("int empty") << int(optDropAlpha) << "" << QVariant(qint64(-1));
        QTest::newRow("int word") << int(optDropAlpha) << "abc" << QVariant(qint64(-1));
        QTest::newRow("int fraction") << int(optDropAlpha) << "1.5" << QVariant(qint64(-1));
        QTest::newRow("int too large") << int(optDropAlpha) << "99999999999999999999" << QVariant(qint64(-1));
        QTest::newRow("bool empty, default true") << int(optUseLog) << "" << QVariant(true);
        QTest::newRow("bool empty, default false") << int(optDetailLog) << "" << QVariant(false);
        QTest::newRow("bool -1") << int(optDetailLog) << "-1" << QVariant(true);
        QTest::newRow("bool 0") << int(optUseLog) << "0" << QVariant(false);
        QTest::newRow("bool other number") << int(optDetailLog) << "2" << QVariant(true);
        QTest::newRow("bool TRUE") << int(optDetailLog) << "TRUE" << QVariant(true);
        QTest::newRow("bool False") << int(optUseLog) << "False" << QVariant(false);
        QTest::newRow("bool junk") << int(optUseLog) << "yes" << QVariant(false);
        QTest::newRow("text empty wins") << int(optSelectedPage) << "" << QVariant(QString());
        QTest::newRow("text kept as is") << int(optAntivirusParams) << " -s \"%file%\" "
                                         << QVariant(QStringLiteral(" -s \"%file%\" "));
    }
    void parsing()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        XmlDocument doc(QStringLiteral("Options"));
        doc.root()->addChild(TOptions::OptionName(index).toLower(), text);
        TOptions options;
        options.LoadFromXml(doc.root());
        switch (expected.typeId()) {
        case QMetaType::Bool:
            QCOMPARE(options.GetBool(index), expected.toBool());
            QCOMPARE(options.GetNamedBool(TOptions::OptionName(index).toUpper(), TOptions::DefaultBool(index)),
                     expected.toBool());
            break;
        case QMetaType::LongLong:
            QCOMPARE(options.GetInt(index), expected.toLongLong());
            QCOMPARE(options.GetNamedInt(TOptions::OptionName(index), 12345), expected.toLongLong());
            break;
        default:
            QCOMPARE(options.GetStr(index), expected.toString());
            QCOMPARE(options.GetNamedStr(TOptions::OptionName(index), QStringLiteral("x")), expected.toString());
        }
    }

    void settersWriteElements()
    {
        TOptions options;
        options.SetInt(optMainFrameWidth, 12);
        options.SetBool(optDetailLog, true);
        options.SetBool(optUseLog, false);
        options.SetStr(optLanguage, QStringLiteral("French"));
        options.SetInt(optMainFrameWidth, 13);
        options.SetInt(OptionCount, 1);
        options.SetStr(-1, QStringLiteral("x"));
        QCOMPARE(childNames(options.Xml.root()), (QStringList{"MainTop", "DetailLog", "UseLog", "Language"}));
        QCOMPARE(options.Xml.root()->childValue(QStringLiteral("MainTop")), QStringLiteral("13"));
        QCOMPARE(options.Xml.root()->childValue(QStringLiteral("DetailLog")), QStringLiteral("-1"));
        QCOMPARE(options.Xml.root()->childValue(QStringLiteral("UseLog")), QStringLiteral("0"));
        QCOMPARE(options.GetStr(OptionCount), QString());
        QCOMPARE(options.GetInt(-1), qint64(0));
    }

    void downloadFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("dir");
        QTest::newRow("no slash") << "/data/in" << "/data/in/";
        QTest::newRow("slash") << "/data/in/" << "/data/in/";
        QTest::newRow("older file") << "c:\\My Downloads\\" << "c:/My Downloads/";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void downloadFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, dir);
        TOptions options;
        options.SetStr(optDownloadDir, stored);
        QCOMPARE(options.GetDir(optDownloadDir), dir);
        QCOMPARE(options.GetStr(optDownloadDir), stored);
    }

    void historyLimit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("number") << "10" << qint64(10);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("negative") << "-3" << qint64(0);
        QTest::newRow("not a number") << "lots" << qint64(0);
    }
    void historyLimit()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, limit);
        TOptions options;
        QCOMPARE(options.HistoryLimit(), qint64(5000));
        options.SetStr(optLimitHistory, stored);
        QCOMPARE(options.HistoryLimit(), limit);
    }

    // Only setting LimitHistory asks the history to trim itself.
    void limitHistoryHook()
    {
        TOptions options;
        QList<qint64> calls;
        options.OnLimitHistory = [&] { calls.append(options.HistoryLimit()); };
        options.SetInt(optMainFrameWidth, 0);
        options.SetInt(optDropAlpha, 10);
        QVERIFY(calls.isEmpty());
        options.SetInt(optLimitHistory, 10);
        QCOMPARE(calls, QList<qint64>{10});
    }

    void sideEffectSetters()
    {
        TOptions options;
        QList<QPair<int, bool>> applied;
        options.OnApplySetting = [&](int index, bool value) { applied.append({index, value}); };
        options.SetMonitorClipboard(true);
        options.SetMinimizeTray(false);
        options.SetMonitorExplorer(false);
        options.SetMonitorNetscape(true);
        options.SetLaunchWindows(false);
        const QList<QPair<int, bool>> expected{{optMonitorClipboard, true},
                                               {optMinimizeTray, false},
                                               {optMonitorExplorer, false},
                                               {optMonitorNetscape, true},
                                               {optLaunchWindows, false}};
        QCOMPARE(applied, expected);
        for (const auto &[index, value] : expected)
            QCOMPARE(options.Xml.root()->childValue(TOptions::OptionName(index)), XmlElement::boolText(value));
    }

    void namedOptions()
    {
        TOptions options;
        int changes = 0;
        options.OnNamedOptionChanged = [&] { ++changes; };
        QCOMPARE(options.GetNamedInt(QStringLiteral("PluginCounter"), 7), qint64(7));
        QCOMPARE(options.GetNamedStr(QStringLiteral("PluginText"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(options.GetNamedBool(QStringLiteral("PluginFlag"), true), true);

        options.SetNamedInt(QStringLiteral("PluginCounter"), 8);
        options.SetNamedStr(QStringLiteral("pluginText"), QStringLiteral("t"));
        options.SetNamedBool(QStringLiteral("UseLog"), false);
        QCOMPARE(changes, 3);
        QCOMPARE(options.GetNamedInt(QStringLiteral("PLUGINCOUNTER"), 7), qint64(8));
        QCOMPARE(options.GetNamedStr(QStringLiteral("PluginText"), QString()), QStringLiteral("t"));
        // Named and indexed access share the same elements.
        QCOMPARE(options.GetBool(optUseLog), false);
        options.SetInt(optDropAlpha, 99);
        QCOMPARE(options.GetNamedInt(QStringLiteral("dropalpha"), 0), qint64(99));
    }

    void sectionsBeforeAnyExists()
    {
        TOptions options;
        QCOMPARE(options.GetSectionInt(QStringLiteral("DownHttp"), QStringLiteral("MaxDownloads"), 3), qint64(3));
        QCOMPARE(options.GetSectionStr(QStringLiteral("DownFtp"), QStringLiteral("Agent"), QStringLiteral("a")),
                 QStringLiteral("a"));
        QCOMPARE(options.GetSectionBool(QStringLiteral("Remote"), QStringLiteral("Enable"), true), true);
        QCOMPARE(options.GetMaxDownloadsHttp(), qint64(3));
        QCOMPARE(options.GetMaxDownloadsFtp(), qint64(3));
        QCOMPARE(options.GetMaxDownloadsNntp(), qint64(3));
        // Reading creates nothing.
        QCOMPARE(options.PluginsXml.root()->childCount(), 0);

        options.SetSectionInt(QStringLiteral("DownHttp"), QStringLiteral("Timeout"), 30);
        options.SetSectionBool(QStringLiteral("Remote"), QStringLiteral("Enable"), false);
        options.SetSectionStr(QStringLiteral("Remote"), QStringLiteral("Login"), QStringLiteral("me"));
        options.SetMaxDownloadsNntp(2);
        options.SetMaxDownloadsHttp(6);
        QCOMPARE(childNames(options.PluginsXml.root()), (QStringList{"DownHttp", "Remote", "DownNntp"}));
        QCOMPARE(options.Xml.root()->childCount(), 0);
        QCOMPARE(options.GetSectionInt(QStringLiteral("downhttp"), QStringLiteral("TIMEOUT"), 0), qint64(30));
        QCOMPARE(options.GetSectionBool(QStringLiteral("Remote"), QStringLiteral("Enable"), true), false);
        QCOMPARE(options.GetSectionStr(QStringLiteral("Remote"), QStringLiteral("Login"), QString()),
                 QStringLiteral("me"));
        QCOMPARE(options.GetMaxDownloadsNntp(), qint64(2));
        QCOMPARE(options.GetMaxDownloadsHttp(), qint64(6));
        QCOMPARE(options.GetSection(QStringLiteral("DownHttp"))->childValue(QStringLiteral("MaxDownloads")),
                 QStringLiteral("6"));

        // A section value that is not a number reads as -1, like an option.
        options.SetSectionStr(QStringLiteral("DownFtp"), QStringLiteral("MaxDownloads"), QStringLiteral("many"));
        QCOMPARE(options.GetMaxDownloadsFtp(), qint64(-1));
    }

    // GetSection falls back to the option element; the section getters look
    // only in the plug-ins area.
    void sectionLookup()
    {
        TOptions options;
        load(options, "<Options><Proxies><Port>8080</Port><Proxy Host=\"p1\"/></Proxies></Options>");
        XmlElement *proxies = options.GetProxies();
        QCOMPARE(proxies, options.Xml.root()->child(QStringLiteral("Proxies")));
        QCOMPARE(proxies->child(QStringLiteral("Proxy"))->attribute(QStringLiteral("Host")), QStringLiteral("p1"));
        QCOMPARE(options.GetSectionInt(QStringLiteral("Proxies"), QStringLiteral("Port"), 4), qint64(4));
        QCOMPARE(options.PluginsXml.root()->childCount(), 0);

        // A plug-ins section of the same name comes first.
        options.PluginsXml.root()->addChild(QStringLiteral("Proxies"));
        QCOMPARE(options.GetProxies(), options.PluginsXml.root()->child(QStringLiteral("Proxies")));

        // A missing section becomes one new empty child of the plug-ins area.
        XmlElement *columns = options.GetColumns();
        QCOMPARE(columns->parent(), options.PluginsXml.root());
        QCOMPARE(columns->childCount(), 0);
        QCOMPARE(options.GetSection(QStringLiteral("columns")), columns);
        QCOMPARE(options.GetNntpHosts()->name(), QStringLiteral("NntpHosts"));
        QCOMPARE(options.GetScheduler()->name(), QStringLiteral("Scheduler"));
        QCOMPARE(childNames(options.PluginsXml.root()), (QStringList{"Proxies", "Columns", "NntpHosts", "Scheduler"}));
    }

    void commaListsMirrorOptions()
    {
        TOptions options;
        load(options, "<Options><MonitorIgnore>ads.example.com,\"a b\"</MonitorIgnore></Options>");
        QCOMPARE(options.IgnoreList.items(), (QStringList{"ads.example.com", "a b"}));
        QCOMPARE(options.ExtList.items(), (QStringList{".zip", ".exe", ".rar", ".ace", ".tar"}));
        // Loading the lists writes nothing back.
        QVERIFY(!options.Xml.root()->child(QStringLiteral("MonitorExt")));

        options.ExtList.append(QStringLiteral(".iso"));
        QCOMPARE(options.GetStr(optMonitorExt), QStringLiteral(".zip,.exe,.rar,.ace,.tar,.iso"));
        options.ExtList.removeAt(0);
        options.ExtList.insert(0, QStringLiteral(".7z"));
        QCOMPARE(options.GetStr(optMonitorExt), QStringLiteral(".7z,.exe,.rar,.ace,.tar,.iso"));
        options.ExtList.setCommaText(QStringLiteral(".mp3\n.ogg  .flac"));
        QCOMPARE(options.GetStr(optMonitorExt), QStringLiteral(".mp3,.ogg,.flac"));

        options.IgnoreList.setItems({QStringLiteral("x.org"), QStringLiteral("with,comma")});
        QCOMPARE(options.GetStr(optMonitorIgnore), QStringLiteral("x.org,\"with,comma\""));
        options.IgnoreList.clear();
        QCOMPARE(options.GetStr(optMonitorIgnore), QString());
        QVERIFY(options.Xml.root()->child(QStringLiteral("MonitorIgnore")));
    }

    void listOperationsReportEachChange()
    {
        WatchedStringList list;
        int changes = 0;
        list.setChangeHandler([&] { ++changes; });
        list.append(QStringLiteral("b"));
        list.insert(0, QStringLiteral("a"));
        list.insert(99, QStringLiteral("c"));
        QCOMPARE(list.items(), (QStringList{"a", "b", "c"}));
        QCOMPARE(changes, 3);
        list.removeAt(5);
        list.removeAt(-1);
        QCOMPARE(changes, 3);
        list.removeAt(1);
        list.setCommaText(QStringLiteral("x,y,z"));
        QCOMPARE(changes, 5);
        QCOMPARE(list.indexOf(QStringLiteral("Y"), Qt::CaseInsensitive), 1);
        QVERIFY(!list.contains(QStringLiteral("Y")));
    }

    void filtersRewriteTheirSection()
    {
        TOptions options;
        load(options,
             "<Options><Plugins><Filters><Item Value=\"*ads*\"/><Item Value=\"*/banner/*\"/>"
             "</Filters></Plugins></Options>");
        QCOMPARE(options.Filters.items(), (QStringList{"*ads*", "*/banner/*"}));

        options.Filters.append(QStringLiteral("*doubleclick*"));
        const XmlElement *section = options.PluginsXml.root()->child(QStringLiteral("Filters"));
        QCOMPARE(filterItems(section), (QStringList{"*ads*", "*/banner/*", "*doubleclick*"}));
        options.Filters.removeAt(0);
        QCOMPARE(filterItems(section), (QStringList{"*/banner/*", "*doubleclick*"}));
        options.Filters.clear();
        QCOMPARE(section->childCount(), 0);
        // The option area never gets a Filters element of its own.
        QVERIFY(!options.Xml.root()->child(QStringLiteral("Filters")));
    }

    void filtersFromAnOptionElement()
    {
        TOptions options;
        load(options, "<Options><Filters><Rule Value=\"a\"/><Rule Value=\"b\"/></Filters></Options>");
        QCOMPARE(options.Filters.items(), (QStringList{"a", "b"}));
        options.Filters.append(QStringLiteral("c"));
        QCOMPARE(filterItems(options.Xml.root()->child(QStringLiteral("Filters"))), (QStringList{"a", "b", "c"}));
        QCOMPARE(options.PluginsXml.root()->childCount(), 0);
    }

    void filtersBeforeLoad()
    {
        TOptions options;
        options.Filters.append(QStringLiteral("*ads*"));
        QCOMPARE(filterItems(options.GetSection(QStringLiteral("Filters"))), QStringList{"*ads*"});
    }

    // Options read through the index table answer what a plain look-up of
    // the first element of that name (ignoring case) finds, whatever is done
    // to the document in between.
    void lookupFollowsTheDocument()
    {
        TOptions options;
        XmlDocument &xml = options.Xml;
        const auto step = [&](const char *what, const std::function<void()> &change) {
            change();
            for (int index = 0; index < OptionCount; ++index) {
                const XmlElement *e = xml.root()->child(TOptions::OptionName(index));
                const QString expected = e ? e->value() : TOptions::DefaultStr(index);
                QVERIFY2(options.GetStr(index) == expected,
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), TOptions::OptionName(index))));
            }
        };
        step("nothing set", [] {});
        step("setter", [&] { options.SetStr(optLanguage, QStringLiteral("German")); });
        step("added in another case", [&] { xml.root()->addChild(QStringLiteral("uselog"), QStringLiteral("0")); });
        step("same name inserted first",
             [&] { xml.root()->insertChild(0, std::make_unique<XmlElement>(QStringLiteral("USELOG"), QStringLiteral("-1"))); });
        step("renamed away", [&] { xml.root()->child(QStringLiteral("Language"))->setName(QStringLiteral("Languages")); });
        step("renamed to an option",
             [&] { xml.root()->addChild(QStringLiteral("Other"), QStringLiteral("7"))->setName(QStringLiteral("DropAlpha")); });
        step("letters that fold to others", [&] {
            xml.root()->addChild(QStringLiteral("Detai\u0131Log"), QStringLiteral("x"));
            xml.root()->addChild(QStringLiteral("Minimi\u017Feclose"), QStringLiteral("y"));
            xml.root()->addChild(QStringLiteral("MINIMISECLOSE"), QStringLiteral("z"));
        });
        step("first of two removed", [&] { xml.root()->removeChild(xml.root()->childAt(0)); });
        step("assigned over", [&] {
            const XmlElement replacement(QStringLiteral("MainTop"), QStringLiteral("12"));
            xml.root()->child(QStringLiteral("DropAlpha"))->assign(replacement);
        });
        step("taken out", [&] { std::unique_ptr<XmlElement> gone = xml.root()->takeChild(xml.root()->childAt(0)); });
        step("children cleared", [&] { xml.root()->clearChildren(); });
        step("document loaded", [&] { QVERIFY(xml.loadFromData("<Options><UseLog>0</UseLog><Language>Dutch</Language></Options>")); });
        step("setter after load", [&] { options.SetStr(optDropAlpha, QStringLiteral("99")); });
        step("document cleared", [&] { xml.clear(); });
        step("options loaded", [&] { load(options, "<Options><MainTop>4</MainTop><UseLog>-1</UseLog></Options>"); });
    }

    // Known names come back in index order after "Plugins"; anything else
    // is dropped.
    void loadAndSave()
    {
        TOptions options;
        QStringList steps;
        options.OnApplySetting = [&](int index, bool value) {
            steps.append(TOptions::OptionName(index) + QLatin1Char('=') + XmlElement::boolText(value));
        };
        options.OnLoadPluginOptions = [&] { steps.append(QStringLiteral("plugins")); };
        options.SetStr(optLanguage, QStringLiteral("French"));

        load(options,
             "<Options Version=\"1.1\">"
             "<Projects><Project/></Projects>"
             "<UseLog>0</UseLog>"
             "<Language>English</Language>"
             "<Bogus>1</Bogus>"
             "<monitorclipboard>-1</monitorclipboard>"
             "<Plugins><DownHttp><MaxDownloads>5</MaxDownloads></DownHttp></Plugins>"
             "<NntpHosts><Host Name=\"news.example.com\"/></NntpHosts>"
             "<DropAlpha>150</DropAlpha>"
             "</Options>");
        QCOMPARE(steps, (QStringList{"MinimizeTray=-1", "LaunchWindows=-1", "plugins", "MonitorExplorer=-1",
                                     "MonitorNetscape=-1", "MonitorClipboard=-1"}));
        QCOMPARE(options.GetBool(optUseLog), false);
        QCOMPARE(options.GetStr(optLanguage), QStringLiteral("French"));
        QCOMPARE(options.GetMaxDownloadsHttp(), qint64(5));
        QCOMPARE(options.GetNamedStr(QStringLiteral("Bogus"), QStringLiteral("none")), QStringLiteral("none"));

        options.OnSavePluginOptions = [&] {
            options.SetSectionStr(QStringLiteral("NewsEx"), QStringLiteral("Spool"), QStringLiteral("/s"));
        };
        XmlDocument saved(QStringLiteral("Options"));
        options.SaveToXml(saved.root());
        QCOMPARE(childNames(saved.root()),
                 (QStringList{"Plugins", "NntpHosts", "DropAlpha", "monitorclipboard", "UseLog", "Language"}));
        QCOMPARE(childNames(saved.root()->child(QStringLiteral("Plugins"))), (QStringList{"DownHttp", "NewsEx"}));

        TOptions again;
        again.LoadFromXml(saved.root());
        QCOMPARE(again.GetBool(optUseLog), false);
        QCOMPARE(again.GetBool(optMonitorClipboard), true);
        QCOMPARE(again.GetInt(optDropAlpha), qint64(150));
        QCOMPARE(again.GetStr(optLanguage), QStringLiteral("French"));
        QCOMPARE(again.GetMaxDownloadsHttp(), qint64(5));
        QCOMPARE(again.GetSectionStr(QStringLiteral("NewsEx"), QStringLiteral("Spool"), QString()),
                 QStringLiteral("/s"));
        QCOMPARE(again.GetNntpHosts()->child(QStringLiteral("Host"))->attribute(QStringLiteral("Name")),
                 QStringLiteral("news.example.com"));
        XmlDocument savedAgain(QStringLiteral("Options"));
        again.SaveToXml(savedAgain.root());
        QCOMPARE(savedAgain.saveToData(), saved.saveToData());
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
