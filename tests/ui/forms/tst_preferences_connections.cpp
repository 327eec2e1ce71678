/*
 * Checks that the options dialog's connection pages copy stored options into their controls and
 * write edits back into the loaded options. Each test builds a Rig, which writes an XML file into
 * the scope folder, loads it into the controller, creates the dialog and calls ReadSettings. The
 * test then drives named child controls, calls WriteSettings and reads the options tree back. The
 * tests cover the HTTP, news and FTP section values, the news server list (order, ids, MaxId, port
 * limits, scrambled passwords) and the HTTP and FTP proxy lists with their empty entry and Current
 * attribute. Dropping the dialog without WriteSettings stands for Cancel.
 */
#include "base/utils.h"
#include "common/controllerscope.h"
#include "common/testfiles.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/options.h"
#include "ui/forms/optionselementlist.h"
#include "ui/forms/optionsnntp.h"
#include "ui/forms/optionsproxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// Three news servers with ports that are valid, zero and above 65535, an unknown Extra attribute
// on A, an HTTP list whose Current is a lower-case "b" that must select B, and an FTP list with an
// empty Current.
const char *const FixtureOptions = R"(<?xml version="1.0" encoding="UTF-8"?>
<Options Version="1.1">
  <Plugins>
    <DownHttp><TimeOut>15000</TimeOut><MinSplitSize>123456</MinSplitSize></DownHttp>
    <NntpHosts MaxId="3">
      <Host Name="A" Address="a.example" Port="119" User="ua" Pass="" File="groups-a.txt" Id="1" Extra="kept"/>
      <Host Name="B" Address="b.example" Port="0" User="" Pass="" File="" Id="2"/>
      <Host Name="C" Address="c.example" Port="70000" User="" Pass="" File="" Id="3"/>
    </NntpHosts>
    <Proxies>
      <Http Current="b">
        <Proxy Name="A" Host="pa.example" Port="8080" User="u" Pass="p" Authentication="NTLM"/>
        <Proxy Name="B" Host="pb.example" Port="3128"/>
      </Http>
      <Ftp Current="">
        <Proxy Name="F" Host="pf.example" Port="21"/>
      </Ftp>
    </Proxies>
  </Plugins>
  <AnonEmail>me@example.org</AnonEmail>
</Options>
)";

// Loads the options before it builds the dialog, because ReadSettings reads from the loaded
// options. Scope is declared before Dialog, so the dialog is destroyed first and never outlives
// the controller it reads from.
class Rig
{
public:
    // Tests that need other data pass their own XML, which replaces the whole file rather than
    // merging with FixtureOptions.
    explicit Rig(const QByteArray &options = FixtureOptions)
    {
        const QString file = Scope.Folder.filePath(QStringLiteral("Options.xml"));
        writeFile(file, options);
        Scope->LoadFromFile(file);
        Dialog = std::make_unique<TfoOptions>();
        // The dialog reads the options only here, so a test that changes the options later must
        // call ReadSettings again.
        Dialog->ReadSettings();
    }
    TOptions &options() const { return *Scope->Options; }
    template<class T>
    T *child(const char *name) const
    {
        // findChild searches all descendants by object name. qFatal stops the whole run rather
        // than failing one test, so a renamed control shows at once.
        T *found = Dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void click(const char *button) { child<QToolButton>(button)->click(); }
    XmlElement *hosts() const { return options().GetNntpHosts(); }
    // Returns the named list under Proxies, such as "Http" or "Ftp", as the options hold it now,
    // so it reflects the last WriteSettings.
    XmlElement *proxies(const char *kind) const { return options().GetProxies()->child(QLatin1String(kind)); }
    // Reads one attribute from each child in stored order. Passing "Id" lists server ids instead
    // of names.
    static QStringList names(const XmlElement *parent, const QString &attribute = QStringLiteral("Name"))
    {
        QStringList result;
        for (const XmlElement *e : parent->children())
            result.append(e->attribute(attribute));
        return result;
    }
    // Keeps the element's own attribute order, so tests check both which attributes an entry has
    // and the order they were added in.
    static QStringList attributeNames(const XmlElement *e)
    {
        QStringList result;
        for (const auto &[name, value] : e->attributes())
            result.append(name);
        return result;
    }
    // Lists every entry of a combo box, including the empty proxy entry, which shows as "".
    QStringList items(const char *box) const
    {
        QStringList result;
        auto *combo = child<QComboBox>(box);
        for (int i = 0; i < combo->count(); ++i)
            result.append(combo->itemText(i));
        return result;
    }

    ControllerScope Scope;
    std::unique_ptr<TfoOptions> Dialog;
};

} // namespace

class TestOptionsConnections : public QObject
{
    Q_OBJECT

private slots:
    // Keys the fixture lacks show their defaults: retry on with count 100, the FTP ascii list,
    // passive on. After the edits, an unchecked timeout stores TimeOut 0 and keeps MinSplitSize,
    // and an unchecked RetryNntp stores MaxRetry 0. The DownNntp TimeOut is written as 20000
    // although the fixture has none.
    void sectionValues()
    {
        Rig rig;
        QVERIFY(rig.child<QCheckBox>("HttpTimeout")->isChecked());
        QCOMPARE(rig.child<QSpinBox>("HttpTimeOutVal")->value(), 15000);
        QCOMPARE(rig.child<QSpinBox>("HttpSplitMin")->value(), 123456);
        QVERIFY(rig.child<QCheckBox>("RetryDownloads")->isChecked());
        QCOMPARE(rig.child<QSpinBox>("RetryCount")->value(), 100);
        QCOMPARE(rig.child<QLineEdit>("FtpAscii")->text(), QStringLiteral(".txt,.htm,.html"));
        QVERIFY(rig.child<QCheckBox>("FtpPassive")->isChecked());
        QCOMPARE(rig.child<QLineEdit>("AnonEmail")->text(), QStringLiteral("me@example.org"));

        // Each click flips a checkbox that ReadSettings set. HttpTimeout and FtpPassive start
        // checked, so these clicks turn them off.
        rig.child<QCheckBox>("HttpTimeout")->click();
        rig.child<QCheckBox>("RetryNntp")->click();
        rig.child<QComboBox>("UserAgent")->setEditText(QStringLiteral("My Agent/1.0 (x; y)"));
        rig.child<QLineEdit>("FtpAscii")->setText(QStringLiteral(".txt,.nfo"));
        rig.child<QCheckBox>("FtpPassive")->click();
        rig.child<QLineEdit>("AnonEmail")->setText(QStringLiteral("other@example.org"));
        rig.child<QCheckBox>("EnableCookies")->click();
        rig.Dialog->WriteSettings();

        TOptions &o = rig.options();
        // The -1 fallbacks tell a key that is absent from one stored as zero.
        QCOMPARE(o.GetSectionInt(QStringLiteral("DownHttp"), QStringLiteral("TimeOut"), -1), 0);
        QCOMPARE(o.GetSectionInt(QStringLiteral("DownHttp"), QStringLiteral("MinSplitSize"), -1), 123456);
        QCOMPARE(o.GetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("UserAgent"), QString()),
                 QStringLiteral("My Agent/1.0 (x; y)"));
        QVERIFY(!o.GetSectionBool(QStringLiteral("DownHttp"), QStringLiteral("EnableCookie"), true));
        QCOMPARE(o.GetSectionInt(QStringLiteral("DownNntp"), QStringLiteral("MaxRetry"), -1), 0);
        QCOMPARE(o.GetSectionInt(QStringLiteral("DownNntp"), QStringLiteral("TimeOut"), -1), 20000);
        QCOMPARE(o.GetSectionStr(QStringLiteral("DownFtp"), QStringLiteral("Ascii"), QString()), QStringLiteral(".txt,.nfo"));
        QVERIFY(!o.GetSectionBool(QStringLiteral("DownFtp"), QStringLiteral("Passive"), true));
        QCOMPARE(o.GetStr(optAnonEmail), QStringLiteral("other@example.org"));
    }

    // Servers stored A, B, C show as C, B, A, and the first one shown is selected. WriteSettings
    // stores them in the order shown, so the stored order flips on every write. MaxId stays 3 when
    // nothing is added.
    void serversLastStoredFirst()
    {
        Rig rig;
        QCOMPARE(rig.items("NntpHost"), QStringList({"C", "B", "A"}));
        QCOMPARE(rig.child<QComboBox>("NntpHost")->currentText(), QStringLiteral("C"));
        QCOMPARE(rig.child<QLineEdit>("NntpAddress")->text(), QStringLiteral("c.example"));
        rig.Dialog->WriteSettings();
        QCOMPARE(Rig::names(rig.hosts()), QStringList({"C", "B", "A"}));
        QCOMPARE(rig.hosts()->attribute(QStringLiteral("MaxId")), QStringLiteral("3"));
    }

    // C, shown first, has port 70000 and shows 65535. B, at index 1, has port 0 and shows 1.
    void serverPortsClamped()
    {
        Rig rig;
        auto *box = rig.child<QComboBox>("NntpHost");
        QCOMPARE(rig.child<QSpinBox>("NntpPort")->value(), 65535);
        box->setCurrentIndex(1);
        QCOMPARE(rig.child<QSpinBox>("NntpPort")->value(), 1);
    }

    // New servers are appended after the existing ones, not put in front. Their ids continue from
    // MaxId 3, as 4 and 5, and MaxId is stored as 5. A new server element gets exactly seven
    // attributes in a fixed order.
    void addServer()
    {
        Rig rig;
        rig.click("BUSpeedButton6");  // C goes: two left
        QCOMPARE(rig.child<QComboBox>("NntpHost")->currentText(), QStringLiteral("B"));
        // With two entries left (B and A) the new server is named Host2. Its port is 119, and its
        // address shows the Strings::AddNntp text.
        rig.click("BUSpeedButton5");
        QCOMPARE(rig.child<QComboBox>("NntpHost")->currentText(), QStringLiteral("Host2"));
        QCOMPARE(rig.child<QSpinBox>("NntpPort")->value(), 119);
        QCOMPARE(rig.child<QLineEdit>("NntpAddress")->text(), Strings::AddNntp);
        // A deleted server's name could come back; a taken one never does.
        rig.child<QLineEdit>("NntpName")->setText(QStringLiteral("host3"));
        // With three entries the next name would be Host3, which the typed "host3" already takes
        // apart from letter case, so Host4 is used.
        rig.click("BUSpeedButton5");
        QCOMPARE(rig.items("NntpHost"), QStringList({"B", "A", "host3", "Host4"}));
        rig.Dialog->WriteSettings();
        const QList<XmlElement *> hosts = rig.hosts()->children();
        QCOMPARE(hosts.size(), 4);
        QCOMPARE(hosts[2]->attribute(QStringLiteral("Id")), QStringLiteral("4"));
        QCOMPARE(hosts[3]->attribute(QStringLiteral("Id")), QStringLiteral("5"));
        QCOMPARE(Rig::attributeNames(hosts[3]),
                 QStringList({"Name", "Address", "Port", "User", "Pass", "File", "Id"}));
        QCOMPARE(rig.hosts()->attribute(QStringLiteral("MaxId")), QStringLiteral("5"));
    }

    // With an empty list and no MaxId, the name field stays disabled until the first add. The
    // first add is named Host0, and the ids start at 1.
    void idsWithoutMaxId()
    {
        Rig rig(R"(<Options><Plugins><NntpHosts/></Plugins></Options>)");
        QVERIFY(!rig.child<QLineEdit>("NntpName")->isEnabled());
        rig.click("BUSpeedButton5");
        QVERIFY(rig.child<QLineEdit>("NntpName")->isEnabled());
        QCOMPARE(rig.child<QComboBox>("NntpHost")->currentText(), QStringLiteral("Host0"));
        rig.click("BUSpeedButton5");
        rig.Dialog->WriteSettings();
        QCOMPARE(Rig::names(rig.hosts(), QStringLiteral("Id")), QStringList({"1", "2"}));
    }

    // MaxId is already 4 although WriteSettings never ran, so adding a server raises MaxId in the
    // loaded options at once. The host list itself keeps its stored order, A, B, C.
    void addThenCancel()
    {
        Rig rig;
        rig.click("BUSpeedButton5");
        rig.Dialog.reset();  // Cancel: nothing written back
        QCOMPARE(rig.hosts()->attribute(QStringLiteral("MaxId")), QStringLiteral("4"));
        QCOMPARE(Rig::names(rig.hosts()), QStringList({"A", "B", "C"}));
    }

    // Index 2 is A because the list is shown reversed. Typing a name renames the combo entry at
    // once. The write edits the existing element: File, Id and the unknown Extra attribute
    // survive, and a password that is set and then cleared is still written as the scrambled empty
    // string.
    void renameKeepsOtherAttributes()
    {
        Rig rig;
        rig.child<QComboBox>("NntpHost")->setCurrentIndex(2);  // A
        rig.child<QLineEdit>("NntpName")->setText(QStringLiteral("Renamed"));
        QCOMPARE(rig.child<QComboBox>("NntpHost")->currentText(), QStringLiteral("Renamed"));
        rig.child<QLineEdit>("NntpPass")->setText(QStringLiteral("secret"));
        rig.child<QLineEdit>("NntpPass")->clear();
        rig.Dialog->WriteSettings();
        // A is stored third because the write saves the shown order C, B, A.
        const XmlElement *a = rig.hosts()->childAt(2);
        QCOMPARE(a->attribute(QStringLiteral("Name")), QStringLiteral("Renamed"));
        QCOMPARE(a->attribute(QStringLiteral("File")), QStringLiteral("groups-a.txt"));
        QCOMPARE(a->attribute(QStringLiteral("Id")), QStringLiteral("1"));
        QCOMPARE(a->attribute(QStringLiteral("Extra")), QStringLiteral("kept"));
        QVERIFY(a->hasAttribute(QStringLiteral("Pass")));
        QCOMPARE(a->attribute(QStringLiteral("Pass")), TSUtils::Scramble(QString()));
    }

    // The password goes to the selected server C, which the write stores first, at index 0. The
    // stored text differs from the typed one, and Unscramble gives it back.
    void serverPasswordScrambled()
    {
        Rig rig;
        QCOMPARE(rig.child<QLineEdit>("NntpPass")->echoMode(), QLineEdit::Password);
        rig.child<QLineEdit>("NntpPass")->setText(QStringLiteral("s3cret"));
        rig.Dialog->WriteSettings();
        const QString stored = rig.hosts()->childAt(0)->attribute(QStringLiteral("Pass"));
        QVERIFY(stored != QLatin1String("s3cret"));
        QCOMPARE(TSUtils::Unscramble(stored), QStringLiteral("s3cret"));
        // Read back, the list turns over again: C, stored first, shows last.
        rig.Dialog->ReadSettings();
        QCOMPARE(rig.items("NntpHost"), QStringList({"A", "B", "C"}));
        // After the second read C sits at index 2, so selecting it shows its unscrambled password.
        rig.child<QComboBox>("NntpHost")->setCurrentIndex(2);
        QCOMPARE(rig.child<QLineEdit>("NntpPass")->text(), QStringLiteral("s3cret"));
    }

    // The HTTP list starts with an empty entry, then the proxies in reverse stored order. Current
    // "b" selects B, showing port 3128 with NTLM off. The write stores B, A without the empty
    // entry, and Current with the entry's own case, "B".
    void proxiesLastStoredFirstAndCurrent()
    {
        Rig rig;
        QCOMPARE(rig.items("HttpProxies"), QStringList({"", "B", "A"}));
        QCOMPARE(rig.child<QComboBox>("HttpProxies")->currentText(), QStringLiteral("B"));
        QCOMPARE(rig.child<QSpinBox>("HttpProxyPort")->value(), 3128);
        QVERIFY(!rig.child<QCheckBox>("HttpProxyNTLM")->isChecked());
        rig.Dialog->WriteSettings();
        QCOMPARE(Rig::names(rig.proxies("Http")), QStringList({"B", "A"}));
        QCOMPARE(rig.proxies("Http")->attribute(QStringLiteral("Current")), QStringLiteral("B"));
        // The empty entry is selected for FTP, with the fields off.
        QVERIFY(!rig.child<QLineEdit>("FtpName")->isEnabled());
    }

    // Selecting the empty entry disables the fields. The write then stores an empty Current and
    // leaves both proxies stored.
    void emptyEntryStoresNoCurrent()
    {
        Rig rig;
        rig.child<QComboBox>("HttpProxies")->setCurrentIndex(0);
        QVERIFY(!rig.child<QLineEdit>("HttpName")->isEnabled());
        rig.click("BUSpeedButton2");  // the empty entry is never deleted
        QCOMPARE(rig.items("HttpProxies").size(), 3);
        rig.Dialog->WriteSettings();
        QCOMPARE(rig.proxies("Http")->attribute(QStringLiteral("Current")), QString());
        QCOMPARE(Rig::names(rig.proxies("Http")), QStringList({"B", "A"}));
    }

    // Without an Http list only the empty entry exists and nothing is selected. The added proxy is
    // numbered with the empty entry counted, so one entry gives Proxy1, with port 80. The write
    // creates the Http list, and its one entry has no Authentication attribute while NTLM is off.
    void newHttpProxy()
    {
        Rig rig(R"(<Options><Plugins><Proxies/></Plugins></Options>)");
        QCOMPARE(rig.items("HttpProxies"), QStringList({""}));
        QCOMPARE(rig.child<QComboBox>("HttpProxies")->currentIndex(), -1);
        rig.click("BUSpeedButton1");
        QCOMPARE(rig.child<QComboBox>("HttpProxies")->currentText(), QStringLiteral("Proxy1"));
        QCOMPARE(rig.child<QSpinBox>("HttpProxyPort")->value(), 80);
        rig.Dialog->WriteSettings();
        const XmlElement *http = rig.proxies("Http");
        QCOMPARE(http->childCount(), 1);
        QCOMPARE(Rig::attributeNames(http->childAt(0)), QStringList({"Name", "Host", "Port", "User", "Pass"}));
        QCOMPARE(http->attribute(QStringLiteral("Current")), QStringLiteral("Proxy1"));
    }

    // Edits change the page's XML element at once, not at WriteSettings. Unchecking NTLM removes
    // Authentication, clearing the user removes User, and checking NTLM again appends
    // Authentication at the end.
    void editedHttpProxy()
    {
        Rig rig;
        rig.child<QComboBox>("HttpProxies")->setCurrentIndex(2);  // A
        QVERIFY(rig.child<QCheckBox>("HttpProxyNTLM")->isChecked());
        QCOMPARE(rig.child<QLineEdit>("HttpProxyPass")->echoMode(), QLineEdit::Password);
        rig.child<QCheckBox>("HttpProxyNTLM")->click();
        // At(1) is the page's element for the selected proxy A. The test reads it directly to see
        // each edit land before any write.
        XmlElement *a = rig.Dialog->findChild<TOptionsProxyPage *>(QStringLiteral("HttpProxy"))->Proxies().At(1);
        QCOMPARE(Rig::attributeNames(a), QStringList({"Name", "Host", "Port", "User", "Pass"}));
        rig.child<QLineEdit>("HttpProxyUser")->clear();
        QCOMPARE(Rig::attributeNames(a), QStringList({"Name", "Host", "Port", "Pass"}));
        rig.child<QCheckBox>("HttpProxyNTLM")->click();
        QCOMPARE(Rig::attributeNames(a), QStringList({"Name", "Host", "Port", "Pass", "Authentication"}));
        // A name that is not new keeps the entry's text in step.
        rig.child<QLineEdit>("HttpName")->setText(QStringLiteral("A2"));
        QCOMPARE(rig.child<QComboBox>("HttpProxies")->currentText(), QStringLiteral("A2"));
        rig.Dialog->WriteSettings();
        // Current follows the rename, so it names the entry as it is at write time.
        QCOMPARE(rig.proxies("Http")->attribute(QStringLiteral("Current")), QStringLiteral("A2"));
    }

    // F has no stored Type, so the type box shows index 0. The write stores Type "0" and the new
    // port, and leaves F with the attribute order Name, Port, Type, Host.
    void editedFtpProxy()
    {
        Rig rig;
        rig.child<QComboBox>("FtpProxies")->setCurrentIndex(1);
        QCOMPARE(rig.child<QComboBox>("FtpProxyType")->currentIndex(), 0);
        rig.child<QSpinBox>("FtpProxyPort")->setValue(2121);
        rig.Dialog->WriteSettings();
        const XmlElement *f = rig.proxies("Ftp")->childAt(0);
        QCOMPARE(Rig::attributeNames(f), QStringList({"Name", "Port", "Type", "Host"}));
        QCOMPARE(f->attribute(QStringLiteral("Type")), QStringLiteral("0"));
        QCOMPARE(f->attribute(QStringLiteral("Port")), QStringLiteral("2121"));
        // Added to a list of one proxy and the empty entry: Proxy2, port 21.
        rig.click("BUSpeedButton3");
        QCOMPARE(rig.child<QComboBox>("FtpProxies")->currentText(), QStringLiteral("Proxy2"));
        QCOMPARE(rig.child<QSpinBox>("FtpProxyPort")->value(), 21);
        // Deleting the added Proxy2 leaves the selection on index 0, the empty entry.
        rig.click("BUSpeedButton4");
        QCOMPARE(rig.child<QComboBox>("FtpProxies")->currentIndex(), 0);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The .moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestOptionsConnections)
#include "tst_preferences_connections.moc"
