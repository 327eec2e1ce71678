/*
 * Exercises the download history together with its categories, options and the shared host through
 * which the history calls out. init binds HistoryHost to fresh options, history and category
 * objects and replaces the host's callbacks with lambdas. These lambdas record removed items,
 * opened documents, warning questions and added links, so the tests read those lists instead of
 * touching the desktop. FakeDownload plays a finished plug-in download whose named values live in
 * a hash. The tests cover XML round trips, trimming, URL look-ups, save progress, file data,
 * antivirus launching, category moves and choice, automatic opening and the HTML page check.
 */
#include "contract/plugindownload.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/historyhost.h"
#include "core/options.h"
#include "base/xmldocument.h"
#include "common/testsupport.h"
#include "base/commatext.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#include <deque>

#include <unistd.h>

namespace {
// A finished download as a protocol plug-in would hand it over.
class FakeDownload : public TPluginDownload
{
public:
    FakeDownload() = default;
    ~FakeDownload() override = default;

    // This hash backs SetValue and GetValue. Tests put keys such as category and execute here,
    // where the history reads them.
    QHash<QString, QString> Values;
    qint32 Duration = 0;

    QString GetTimeLeft() override { return {}; }
    QString GetName() override { return {}; }
    // Always reports 100, so every fake download looks finished.
    qint32 GetProgress() override { return 100; }
    qint64 GetSpeed() override { return 0; }
    qint32 GetThreadCount() override { return 0; }
    qint32 GetDuration() override { return Duration; }
    qint32 GetSecondsLeft() override { return 0; }
    void SetSavePath(const QString &) override {}
    void SetUser(const QString &user) override { User = user; }
    void SetPassword(const QString &password) override { Password = password; }
    void SetFileName(const QString &fileName) override { FileName = fileName; }
    void SetStatus(quint8) override {}
    void SetUrl(const QString &url) override { Url = url; }
    void ShowProperties() override {}
    void SetNotifier(TNotifier *) override {}
    void SetValue(const QString &name, const QString &value) override { Values.insert(name, value); }
    QString GetValue(const QString &name) override { return Values.value(name); }
    void LoadState(const QByteArray &) override {}
    QByteArray SaveState() override { return {}; }
    QString GetLocalName(const QString &) override { return {}; }
};

// The parent folders are made first, so tests can write nested paths such as in/a.zip.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY returns only from this helper, so the calling test carries on after a failed open.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves through a whole document, as the settings and project files do.
std::unique_ptr<TSHistory> saveAndLoad(const TSHistory &history, QByteArray *bytes = nullptr)
{
    // The document's root is named History, and SaveToXml adds one child per item under it.
    XmlDocument doc(QStringLiteral("History"));
    history.SaveToXml(doc.root());
    // The serialized bytes are kept so that roundTrip can search the raw text for the password.
    const QByteArray data = doc.saveToData();
    if (bytes)
        *bytes = data;
    XmlDocument read;
    auto loaded = std::make_unique<TSHistory>();
    // If the bytes don't parse, an empty history is returned. Count checks then fail instead of
    // crashing.
    if (read.loadFromData(data))
        loaded->LoadFromXml(read.root());
    return loaded;
}

} // namespace

// Each slot gets fresh objects from init and hands the shared host back in cleanup.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void readsOlderDatesAndDefaults();
    void trim_data();
    void trim();
    void trimWhenTheSettingChanges();
    void fullListKeepsTheNewestInOrder();
    void listOperations();
    void findByUrlFollowsChanges();
    void saving();
    void setFromFile();

    void antivirusArguments_data();
    void antivirusArguments();
    void antivirusRunsTheRecordingScript();

    void categoryMove_data();
    void categoryMove();
    void categoryChoice_data();
    void categoryChoice();
    void automaticOpen_data();
    void automaticOpen();

    void htmlCheck_data();
    void htmlCheck();

private:
    std::unique_ptr<FakeDownload> download(const QString &fileName, quint8 kind = dkOther);
    TSHistoryCategory *addCategory(const QString &name, const QString &extensions, const QString &dir = {});

    // Created first and freed last, so it spans every other object the test uses.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TOptions> m_options;
    std::unique_ptr<TSHistory> m_history;
    std::unique_ptr<TSHistoryCats> m_cats;
    // Items the history reports through HistoryItemRemoved, in the order they were reported.
    QList<TSHistoryItem *> m_removed;
    QStringList m_opened;
    // Text of each warning the history asks; htmlCheck expects at most one.
    QStringList m_questions;
    QStringList m_addedUrls;
    // Reply given to every warning question. htmlCheck sets it for each row.
    bool m_answer = true;
};

void TestHistory::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_options = std::make_unique<TOptions>();
    m_history = std::make_unique<TSHistory>();
    m_cats = std::make_unique<TSHistoryCats>();
    m_removed.clear();
    m_opened.clear();
    m_questions.clear();
    m_addedUrls.clear();
    m_answer = true;
    // HistoryHost returns one shared host, so each test rebinds it to its own objects. The lambdas
    // capture this, which is why cleanup resets the host before anything is freed.
    THistoryHost &host = HistoryHost();
    host.Connect(m_options.get(), m_history.get(), m_cats.get());
    host.HistoryItemRemoved = [this](TSHistoryItem *item) { m_removed << item; };
    host.OpenDocument = [this](const QString &path) {
        // Records the path and reports success, so no real application is started.
        m_opened << path;
        return true;
    };
    host.AskWarning = [this](const QString &text) {
        m_questions << text;
        return m_answer;
    };
    host.AddUrls = [this](const QString &urls) { m_addedUrls << urls; };
    // Every project gets the name Site, which categoryMove expects to see in the item's Project.
    host.ProjectName = [](TSProject *) { return QStringLiteral("Site"); };
}

void TestHistory::cleanup()
{
    // The host is reset first, so no callback can reach the history or this test object while they
    // are being destroyed.
    HistoryHost().Reset();
    m_history.reset();
    m_cats.reset();
    m_options.reset();
    m_dir.reset();
    m_folder.reset();
}

std::unique_ptr<FakeDownload> TestHistory::download(const QString &fileName, quint8 kind)
{
    // Builds a finished download for a local file. The URL ends in the file's name, and the size
    // is read from disk, which is 0 for a missing file.
    auto d = std::make_unique<FakeDownload>();
    d->FileName = fileName;
    d->Kind = kind;
    d->Url = QStringLiteral("http://example.com/") + QFileInfo(fileName).fileName();
    // Status 3 is also the value that loaded items take when the attribute is missing, as
    // readsOlderDatesAndDefaults checks.
    d->Status = 3;
    d->Size = QFileInfo(fileName).size();
    return d;
}

TSHistoryCategory *TestHistory::addCategory(const QString &name, const QString &extensions, const QString &dir)
{
    // Categories are appended, so the order of addCategory calls decides which category matches
    // first.
    TSHistoryCategory *category = m_cats->Add();
    category->Name = name;
    category->Extensions = extensions;
    category->Dir = dir;
    return category;
}

void TestHistory::roundTrip_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("German") << "de_DE";
    QTest::newRow("American English") << "en_US";
}

void TestHistory::roundTrip()
{
    QFETCH(QString, locale);
    // The current default locale is kept, and the scope guard restores it even when a check
    // returns early.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });

    TSHistoryItem *done = m_history->Add();
    done->Filename = QStringLiteral("/downloads/a b.zip");
    done->Url = QStringLiteral("http://example.com/a%20b.zip");
    done->Date = QDateTime(QDate(2026, 3, 4), QTime(21, 5, 6));
    // Five billion checks that sizes above 32 bits survive the round trip.
    done->Size = 5'000'000'000;
    done->Status = 3;

    TSHistoryItem *refused = m_history->Add();
    refused->Filename = QStringLiteral("/downloads/r.gif");
    refused->Url = QStringLiteral("ftp://example.com/r.gif");
    refused->Date = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));
    refused->Size = -1;
    refused->Status = 4;
    refused->Referer = QStringLiteral("http://example.com/");
    refused->Project = QStringLiteral("Pictures");
    refused->Cat = 7;
    refused->LevelIn = 2;
    refused->LevelOut = 3;
    refused->Login = QStringLiteral("anna");
    // A non-ASCII password must not appear in the saved bytes as plain text, but it must load back
    // equal.
    refused->Password = QStringLiteral("sécret");
    refused->Duration = 40;

    // Only the filename and the status are set, so the date stays invalid and must come back
    // invalid.
    TSHistoryItem *undated = m_history->Add();
    undated->Filename = QStringLiteral("/downloads/u.txt");
    undated->Status = 5;

    QByteArray bytes;
    const auto loaded = saveAndLoad(*m_history, &bytes);
    QVERIFY(!bytes.contains("sécret"));

    QCOMPARE(loaded->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TSHistoryItem *a = m_history->GetItem(i);
        const TSHistoryItem *b = loaded->GetItem(i);
        QCOMPARE(b->Filename, a->Filename);
        QCOMPARE(b->Url, a->Url);
        QCOMPARE(b->Date, a->Date);
        QCOMPARE(b->Size, a->Size);
        QCOMPARE(b->Status, a->Status);
        QCOMPARE(b->Referer, a->Referer);
        QCOMPARE(b->Project, a->Project);
        QCOMPARE(b->Cat, a->Cat);
        QCOMPARE(b->LevelIn, a->LevelIn);
        QCOMPARE(b->LevelOut, a->LevelOut);
        QCOMPARE(b->Login, a->Login);
        QCOMPARE(b->Password, a->Password);
        QCOMPARE(b->Duration, a->Duration);
        // Notify is not saved, and every loaded item must come back with it on.
        QVERIFY(b->Notify);
    }
    QVERIFY(!loaded->GetItem(2)->Date.isValid());

    // Values at their defaults are left out; the rest keep their order.
    XmlElement saved(QStringLiteral("History"));
    m_history->SaveToXml(&saved);
    QStringList names;
    for (const auto &attribute : saved.childAt(0)->attributes())
        names << attribute.first;
    // The first item leaves out Status, because 3 is the default, and also the empty and zero
    // fields.
    QCOMPARE(names, QStringList({"Filename", "Date", "Size", "Url"}));
    names.clear();
    for (const auto &attribute : saved.childAt(1)->attributes())
        names << attribute.first;
    QCOMPARE(names, QStringList({"Referer", "Filename", "Date", "Size", "Project", "Url", "Status", "Cat", "LevelIn",
                                 "LevelOut", "Login", "Password", "Duration"}));
    // A status other than the default is written as its number.
    QCOMPARE(saved.childAt(1)->attribute("Status"), QStringLiteral("4"));
}

void TestHistory::readsOlderDatesAndDefaults()
{
    const QLocale previous;
    auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    struct Case {
        const char *locale;
        const char *text;
        QDateTime expected;
    };
    // Short locale formats with two- or four-digit years, and ISO text, must all read as the same
    // moment. Unreadable text gives an invalid date.
    const Case cases[] = {
        {"de_DE", "04.03.2026 21:05:06", QDateTime(QDate(2026, 3, 4), QTime(21, 5, 6))},
        {"de_DE", "04.03.26 21:05:06", QDateTime(QDate(2026, 3, 4), QTime(21, 5, 6))},
        {"en_US", "3/4/26 9:05:06 PM", QDateTime(QDate(2026, 3, 4), QTime(21, 5, 6))},
        {"en_US", "2026-03-04T21:05:06", QDateTime(QDate(2026, 3, 4), QTime(21, 5, 6))},
        {"en_US", "not a date", QDateTime()},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        XmlDocument doc;
        QVERIFY(doc.loadFromData(QByteArray("<History><Item Filename=\"/d/f.zip\" Url=\"u\" Date=\"")
                                 + c.text + "\"/></History>"));
        TSHistory history;
        QVERIFY(history.LoadFromXml(doc.root()));
        QCOMPARE(history.Count(), 1);
        const TSHistoryItem *item = history.GetItem(0);
        QCOMPARE(item->Date, c.expected);
        // The attributes that are missing take their defaults: size -1, status 3 and category 0.
        QCOMPARE(item->Size, qint64(-1));
        QCOMPARE(item->Status, quint8(3));
        QCOMPARE(item->Cat, 0);
    }
    TSHistory history;
    // A null element counts as a successful load of an empty list.
    QVERIFY(history.LoadFromXml(nullptr));
    QCOMPARE(history.Count(), 0);
}

void TestHistory::trim_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("additions");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<int>("expected");

    // The columns are the limit text, the items loaded first, the items added after, the Limited
    // flag, and the expected count.
    QTest::newRow("five of ten") << "5" << 0 << 10 << true << 5;
    QTest::newRow("one keeps the newest") << "1" << 0 << 3 << true << 1;
    QTest::newRow("below the limit") << "5" << 0 << 3 << true << 3;
    // A limit of zero, a negative limit or text that is not a number each mean there is no limit.
    QTest::newRow("zero: no limit") << "0" << 0 << 12 << true << 12;
    QTest::newRow("negative: no limit") << "-4" << 0 << 12 << true << 12;
    QTest::newRow("not a number: no limit") << "many" << 0 << 12 << true << 12;
    QTest::newRow("project history") << "2" << 0 << 6 << false << 6;
    // Nine loaded items over a limit of five are cut back only when something is added.
    QTest::newRow("longer file trimmed on next addition") << "5" << 9 << 1 << true << 5;
    QTest::newRow("longer file kept as loaded") << "5" << 9 << 0 << true << 9;
}

void TestHistory::trim()
{
    QFETCH(QString, limit);
    QFETCH(int, loaded);
    QFETCH(int, additions);
    QFETCH(bool, limited);
    QFETCH(int, expected);

    m_options->SetStr(optLimitHistory, limit);
    m_removed.clear();
    XmlElement file(QStringLiteral("History"));
    for (int i = 0; i < loaded; ++i) {
        XmlElement *item = file.addChild(QStringLiteral("Item"));
        item->setAttribute(QStringLiteral("Filename"), QStringLiteral("/old/%1").arg(i));
        item->setAttribute(QStringLiteral("Date"), QStringLiteral("2026-01-01T00:00:00"));
    }
    // Loading itself never trims, as the "kept as loaded" row shows with nine items under a limit
    // of five.
    QVERIFY(m_history->LoadFromXml(&file));
    QCOMPARE(m_history->Count(), loaded);

    // Limited is set after loading. When it is false, as for a project history, additions never
    // trim.
    m_history->Limited = limited;
    TSHistoryItem *last = nullptr;
    for (int i = 0; i < additions; ++i) {
        last = m_history->Add();
        last->Filename = QStringLiteral("/new/%1").arg(i);
    }
    QCOMPARE(m_history->Count(), expected);
    // Every dropped item is reported once through HistoryItemRemoved.
    QCOMPARE(m_removed.size(), loaded + additions - expected);
    if (last)
        QCOMPARE(m_history->GetItem(m_history->Count() - 1), last);
    // The oldest go first.
    if (!m_removed.isEmpty())
        QVERIFY(m_removed.first()->Filename.endsWith(QLatin1String("/0")));
}

void TestHistory::trimWhenTheSettingChanges()
{
    for (int i = 0; i < 8; ++i)
        m_history->Add()->Filename = QString::number(i);
    // With eight items, setting a limit of 3 leaves only the newest two, 6 and 7. So a trim caused
    // by a changed setting cuts to one below the limit.
    m_options->SetInt(optLimitHistory, 3);
    QCOMPARE(m_history->Count(), 2);
    QCOMPARE(m_history->GetItem(0)->Filename, QStringLiteral("6"));
    // Switching the limit off brings nothing back.
    m_options->SetInt(optLimitHistory, 0);
    QCOMPARE(m_history->Count(), 2);
}

// A full list over many additions, with look-ups and removals between
// them, holds exactly the newest items in the order they came, is found by
// their addresses only, and saves that same list.
void TestHistory::fullListKeepsTheNewestInOrder()
{
    // 1000 additions against a limit of 40, so trimming runs hundreds of times.
    constexpr int limit = 40;
    m_options->SetInt(optLimitHistory, limit);
    std::deque<QString> expected;
    for (int i = 0; i < 1000; ++i) {
        TSHistoryItem *item = m_history->Add();
        item->Url = QStringLiteral("http://h/%1").arg(i);
        item->Filename = QStringLiteral("/d/%1").arg(i);
        // Mirrors the trim: when the list is full, the oldest name drops before the new one goes
        // in.
        if (int(expected.size()) >= limit)
            expected.pop_front();
        expected.push_back(item->Filename);
        // Now and then a look-up indexes what is waiting, and an item from
        // the middle goes, indexed or still waiting.
        if (i % 7 == 3)
            QVERIFY(m_history->Exists(QStringLiteral("HTTP://H/%1").arg(i)));
        // Every eleventh addition, once more than ten items are held, removes the middle item.
        if (i % 11 == 5 && expected.size() > 10) {
            const int middle = int(expected.size()) / 2;
            m_history->Delete(middle);
            expected.erase(expected.begin() + middle);
        }
        // Every thirteenth addition removes the next-to-newest item.
        if (i % 13 == 8 && expected.size() > 2) {
            m_history->Delete(m_history->Count() - 2);
            expected.erase(expected.end() - 2);
        }
    }
    QCOMPARE(m_history->Count(), int(expected.size()));
    XmlElement saved(QStringLiteral("History"));
    m_history->SaveToXml(&saved);
    QCOMPARE(saved.childCount(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        QCOMPARE(m_history->GetItem(i)->Filename, expected[size_t(i)]);
        QCOMPARE(saved.childAt(i)->attribute(QStringLiteral("Filename")), expected[size_t(i)]);
        const QString url = QStringLiteral("http://h/") + expected[size_t(i)].mid(3);
        QCOMPARE(m_history->FindByUrl(url), m_history->GetItem(i));
    }
    // Whatever was trimmed or deleted is no longer found.
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("/d/%1").arg(i);
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            QVERIFY2(!m_history->Exists(QStringLiteral("http://h/%1").arg(i)), qPrintable(name));
    }
    // Runs pending events so that removed items, which are freed later, are gone before cleanup.
    QCoreApplication::processEvents();
}

void TestHistory::listOperations()
{
    // The first and third addresses differ only in case, so look-ups treat them as one address.
    const QStringList urls = {"http://example.com/A.zip", "http://example.com/b.zip", "http://EXAMPLE.com/a.zip"};
    for (int i = 0; i < urls.size(); ++i) {
        TSHistoryItem *item = m_history->Add();
        item->Url = urls[i];
        item->Filename = i == 1 ? QStringLiteral("/d/b.zip") : QStringLiteral("/d/a.zip");
        item->Cat = i == 1 ? 4 : 9;
    }
    TSHistoryItem *first = m_history->GetItem(0);
    TSHistoryItem *newest = m_history->GetItem(2);
    // Both matching items are candidates, and the oldest, item 0, is returned.
    QCOMPARE(m_history->FindByUrl(QStringLiteral("http://EXAMPLE.com/a.zip")), first);
    QVERIFY(!m_history->Exists(QStringLiteral("http://example.com/c.zip")));
    // Indexes past either end give null instead of failing.
    QCOMPARE(m_history->GetItem(3), nullptr);
    QCOMPARE(m_history->GetItem(-1), nullptr);

    // Items in category 9 fall back to 0, and the other items keep their category.
    m_history->RemoveCategory(9);
    QCOMPARE(first->Cat, 0);
    QCOMPARE(m_history->GetItem(1)->Cat, 4);

    // Remove looks from the newest; without Tell the views hear nothing.
    TSHistoryItem probe;
    probe.Filename = QStringLiteral("/d/a.zip");
    // Remove takes the newest match, the third item, and reports nothing while Tell is false. Item
    // 0 is still first.
    m_history->Remove(&probe, false);
    QCOMPARE(m_history->Count(), 2);
    QVERIFY(m_removed.isEmpty());
    QCOMPARE(m_history->GetItem(0), first);
    // Now the only match is the first item, and this time its removal is reported.
    m_history->Remove(&probe, true);
    QCOMPARE(m_removed, QList<TSHistoryItem *>({first}));
    QVERIFY(newest != first);

    // An index out of range is ignored and reports nothing.
    m_history->Delete(5);
    QCOMPARE(m_history->Count(), 1);
    m_history->Delete(0);
    QCOMPARE(m_history->Count(), 0);
    QCOMPARE(m_removed.size(), 2);
    // Items taken out stay usable until the event loop turns.
    QCOMPARE(m_removed.last()->Cat, 4);
    QCoreApplication::processEvents();
}

void TestHistory::findByUrlFollowsChanges()
{
    TSHistoryItem *a = m_history->Add();
    // SetUrl makes the look-up follow the new address, and matching ignores case.
    a->SetUrl(QStringLiteral("http://h/a.zip"));
    QCOMPARE(m_history->FindByUrl(QStringLiteral("HTTP://H/A.ZIP")), a);
    // An address changed through the item is found under its new value only.
    a->SetUrl(QStringLiteral("http://h/moved.zip"));
    QVERIFY(!m_history->Exists(QStringLiteral("http://h/a.zip")));
    QCOMPARE(m_history->FindByUrl(QStringLiteral("http://h/moved.zip")), a);
    // A newer item with the same address never hides the oldest one, even
    // when the older one takes that address later.
    TSHistoryItem *b = m_history->Add();
    // The address is assigned directly, and the next look-up still finds it.
    b->Url = QStringLiteral("http://h/b.zip");
    TSHistoryItem *c = m_history->Add();
    c->Url = QStringLiteral("http://h/b.zip");
    QCOMPARE(m_history->FindByUrl(QStringLiteral("http://h/b.zip")), b);
    a->SetUrl(QStringLiteral("http://h/B.zip"));
    // a now matches b.zip apart from case and, as the oldest item, wins over b.
    QCOMPARE(m_history->FindByUrl(QStringLiteral("http://h/b.zip")), a);
    // Items taken out are no longer found; the next holder is.
    m_history->Delete(0);
    QCOMPARE(m_history->FindByUrl(QStringLiteral("http://h/b.zip")), b);
    m_history->Delete(0);
    QCOMPARE(m_history->FindByUrl(QStringLiteral("http://h/b.zip")), c);
    m_history->Delete(0);
    QVERIFY(!m_history->Exists(QStringLiteral("http://h/b.zip")));
    // A loaded list is found by what it read.
    XmlDocument doc;
    QVERIFY(doc.loadFromData(QByteArray("<History><Item Filename=\"/d/x\" Url=\"http://h/x\"/></History>")));
    QVERIFY(m_history->LoadFromXml(doc.root()));
    // A load replaces what is looked up, and the loaded address is found ignoring case.
    QCOMPARE(m_history->FindByUrl(QStringLiteral("http://H/x"))->Filename, QStringLiteral("/d/x"));
    QCoreApplication::processEvents();
}

void TestHistory::saving()
{
    QList<int> steps;
    // Checks the caption and the total on every call and records how many items are done.
    HistoryHost().SaveProgress = [&](const QString &caption, int done, int total) {
        QCOMPARE(caption, QStringLiteral("Saving"));
        QCOMPARE(total, m_history->Count());
        steps << done;
    };
    // Exactly ProgressThreshold items is not enough to report progress.
    for (int i = 0; i < TSHistory::ProgressThreshold; ++i)
        m_history->Add()->Filename = QString::number(i);

    XmlElement element(QStringLiteral("History"));
    m_history->SaveToXml(&element);
    m_history->Caption = QStringLiteral("Saving");
    // Even with a caption set, a list at the threshold reports no progress.
    m_history->SaveToXml(&element);
    QVERIFY(steps.isEmpty());
    // One more item crosses the threshold. Progress is then reported once per item and ends at the
    // full count.
    m_history->Add();
    // Children from the two earlier saves are cleared, so the count reflects one save only.
    element.clearChildren();
    m_history->SaveToXml(&element);
    QCOMPARE(steps.size(), m_history->Count());
    QCOMPARE(steps.last(), m_history->Count());
    QCOMPARE(element.childCount(), m_history->Count());

    // The settings document keeps the global history only on request.
    XmlElement options(QStringLiteral("History"));
    // With freshly made options this writes nothing, and only optSaveHistory turns the global
    // history on in the settings.
    m_history->SaveToOptions(&options);
    QCOMPARE(options.childCount(), 0);
    m_options->SetBool(optSaveHistory, true);
    m_history->SaveToOptions(&options);
    QCOMPARE(options.childCount(), m_history->Count());
}

void TestHistory::setFromFile()
{
    const QString path = m_dir->filePath(QStringLiteral("f.bin"));
    // 1234 bytes, so the size and the speed can be checked exactly.
    writeFile(path, QByteArray(1234, 'x'));
    QList<TSHistoryItem *> changed;
    HistoryHost().HistoryChanged = [&](TSHistoryItem *item) { changed << item; };

    TSHistoryItem *item = m_history->Add();
    item->SetFromFile(path);
    QCOMPARE(item->Filename, path);
    QCOMPARE(item->Size, qint64(1234));
    QCOMPARE(item->Date, QFileInfo(path).lastModified());
    item->Duration = 10;
    // The speed is size divided by duration in whole numbers: 1234 / 10 = 123.
    QCOMPARE(item->GetSpeed(), qint64(123));
    QCOMPARE(item->GetFileName(), QStringLiteral("f.bin"));

    TSHistoryItem *missing = m_history->Add();
    missing->Size = 5;
    // For a missing file the earlier size stays, the date is invalid, and the speed is 0 because
    // Duration is 0.
    missing->SetFromFile(m_dir->filePath(QStringLiteral("gone.bin")));
    QCOMPARE(missing->Size, qint64(5));
    QVERIFY(!missing->Date.isValid());
    QCOMPARE(missing->GetSpeed(), qint64(0));
    // Both items report a change, the missing file included.
    QCOMPARE(changed, QList<TSHistoryItem *>({item, missing}));

    // A project's history does not report to the controller.
    changed.clear();
    TSHistory project;
    // With Notify off, SetFromFile reports nothing to HistoryChanged.
    project.Notify = false;
    project.Add()->SetFromFile(path);
    QVERIFY(changed.isEmpty());
}

void TestHistory::antivirusArguments_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // Each row gives the parameter template, the file, and the argument list expected from
    // AntivirusArguments.
    QTest::newRow("default") << "%file%" << "/d/a.zip" << QStringList{"/d/a.zip"};
    // Field names match whatever their case.
    QTest::newRow("upper case") << "/scan %FILE%" << "/d/a.zip" << QStringList{"/scan", "/d/a.zip"};
    // %Directory% gives the folder with a trailing slash, and %file8% gives the full path here.
    QTest::newRow("folder and short name") << "--in=%Directory% %file8%" << "/d/e/a.zip"
                                           << QStringList{"--in=/d/e/", "/d/e/a.zip"};
    // Quotes group the words into one argument, and blanks inside the substituted path don't split
    // it.
    QTest::newRow("blanks stay in one argument") << "-q \"%file%\"" << "/d/my file.zip"
                                                 << QStringList{"-q", "/d/my file.zip"};
    // Shell characters pass through inside a single argument, with no expansion.
    QTest::newRow("no shell in a name") << "%file%" << "/d/x; rm -rf ~ `id` $(id).zip"
                                        << QStringList{"/d/x; rm -rf ~ `id` $(id).zip"};
    // A field's name that appears inside the substituted path is not expanded again.
    QTest::newRow("a field inside a name is kept") << "%file% %directory%" << "/d/%directory%.zip"
                                                   << QStringList{"/d/%directory%.zip", "/d/"};
    QTest::newRow("empty") << "" << "/d/a.zip" << QStringList{};
}

void TestHistory::antivirusArguments()
{
    QFETCH(QString, params);
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QCOMPARE(TSHistoryItem::AntivirusArguments(params, file), expected);
}

void TestHistory::antivirusRunsTheRecordingScript()
{
    const QString log = m_dir->filePath(QStringLiteral("scanned.log"));
    const QString script = m_dir->filePath(QStringLiteral("scanner.sh"));
    // The script writes each argument it gets in brackets on one log line, so any word splitting
    // or a missing argument shows in the log.
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + log.toUtf8() + "'\necho >> '"
                          + log.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString skipped = m_dir->filePath(QStringLiteral("notes.txt"));
    // The upper-case extension and the blank in the name check that extensions match whatever
    // their case and that the path stays one argument.
    const QString scanned = m_dir->filePath(QStringLiteral("my file.ZIP"));
    writeFile(skipped, "text");
    writeFile(scanned, "PK");

    // No program set: nothing runs.
    m_history->Add()->SetFilename(scanned);

    m_options->SetStr(optAntivirus, script);
    m_options->SetStr(optAntiExtensions, QStringLiteral(".exe,.zip"));
    m_options->SetStr(optAntivirusParams, QStringLiteral("/scan %FILE%"));
    // .txt is not in the extension list, so this file is never scanned.
    m_history->Add()->SetFilename(skipped);
    m_history->Add()->SetFilename(scanned);

    const QByteArray expected = "[/scan][" + scanned.toUtf8() + "]\n";
    // Polls because the scanner may finish after the call returns. A single log line shows that
    // only the archive was scanned, and that the first addition without a program ran nothing.
    QTRY_COMPARE(readFile(log), expected);
}

void TestHistory::categoryMove_data()
{
    QTest::addColumn<QString>("dir");          // relative to the test folder
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("blocker");      // a file put in the way first
    QTest::addColumn<bool>("readOnlyDir");
    QTest::addColumn<bool>("moved");

    // Each row gives the category folder, the project name, a file put in the way, a read-only
    // flag, and whether a move is expected.
    QTest::newRow("into a new folder") << "sorted/archives" << "" << "" << false << true;
    // The stored folder keeps its backslash, and GetDir still gives a folder the move can use.
    QTest::newRow("stored with a backslash") << "sorted/archives\\" << "" << "" << false << true;
    QTest::newRow("project files stay") << "sorted/archives" << "Site" << "" << false << false;
    QTest::newRow("existing target is never overwritten")
        << "sorted/archives" << "" << "sorted/archives/a.zip" << false << false;
    // A plain file named plain blocks the creation of the folder plain/archives.
    QTest::newRow("folder cannot be made") << "plain/archives" << "" << "plain" << false << false;
    QTest::newRow("unwritable folder") << "locked" << "" << "" << true << false;
}

void TestHistory::categoryMove()
{
    QFETCH(QString, dir);
    QFETCH(QString, project);
    QFETCH(QString, blocker);
    QFETCH(bool, readOnlyDir);
    QFETCH(bool, moved);

    // Root ignores folder permissions, so the read-only case can't fail for it.
    if (readOnlyDir && geteuid() == 0)
        QSKIP("the superuser writes into any folder");

    const QString source = m_dir->filePath(QStringLiteral("in/a.zip"));
    writeFile(source, "archive");
    if (!blocker.isEmpty())
        writeFile(m_dir->filePath(blocker), "users own file");
    if (readOnlyDir) {
        QVERIFY(QDir().mkpath(m_dir->filePath(dir)));
        QFile::setPermissions(m_dir->filePath(dir), QFile::ReadOwner | QFile::ExeOwner);
    }
    // Write permission is restored so that QTemporaryDir can delete the folder.
    auto restore = qScopeGuard([&] {
        if (readOnlyDir)
            QFile::setPermissions(m_dir->filePath(dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const QString categoryDir = m_dir->path() + QLatin1Char('/') + dir;
    TSHistoryCategory *category = addCategory(QStringLiteral("Archives"), QStringLiteral(".rar,.ZIP"), categoryDir);
    auto d = download(source);
    // Any non-null pointer marks the download as part of a project. ProjectName ignores the
    // pointer and returns Site.
    d->Project = project.isEmpty() ? nullptr : reinterpret_cast<TSProject *>(this);

    TSHistoryItem *item = m_history->Add();
    item->AssignFromDownload(d.get());

    // .ZIP in the category's list matches a.zip whatever its case.
    QCOMPARE(item->Cat, category->Id);
    QCOMPARE(item->Project, project);
    QCOMPARE(category->Dir, categoryDir);
    // GetDir ends in a separator, so the file name is appended to it directly.
    const QString target = category->GetDir() + QStringLiteral("a.zip");
    if (moved) {
        QCOMPARE(item->Filename, target);
        QVERIFY(!QFile::exists(source));
        QCOMPARE(readFile(target), QByteArray("archive"));
    } else {
        // When the move is refused, the file stays where it was and any file in the way keeps its
        // content.
        QCOMPARE(item->Filename, source);
        QCOMPARE(readFile(source), QByteArray("archive"));
        if (!blocker.isEmpty())
            QCOMPARE(readFile(m_dir->filePath(blocker)), QByteArray("users own file"));
    }
}

void TestHistory::categoryChoice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("expected");  // name of the chosen category

    QTest::newRow("by extension, ignoring case") << "a.MP3" << "" << "Music";
    QTest::newRow("by name") << "a.doc" << "Pictures" << "Pictures";
    // Matching by extension across the list comes before the category the download names.
    QTest::newRow("list order before the name") << "a.mp3" << "Pictures" << "Music";
    // Both Music and More sound list .ogg, and Music wins because it was added earlier.
    QTest::newRow("first match wins") << "a.ogg" << "" << "Music";
    QTest::newRow("no extension") << "README" << "" << "";
    // A named category without extensions is not picked by that name.
    QTest::newRow("named category without extensions") << "a.doc" << "Empty" << "";
    // An empty category name in the download does not match the nameless category.
    QTest::newRow("unnamed download and nameless category") << "a.doc" << "" << "";
}

void TestHistory::categoryChoice()
{
    QFETCH(QString, file);
    QFETCH(QString, named);
    QFETCH(QString, expected);

    // The order here is the order of matching, which the "first match wins" row relies on.
    addCategory(QStringLiteral("Empty"), QString());
    addCategory(QString(), QStringLiteral(".iso"));
    addCategory(QStringLiteral("Music"), QStringLiteral(".mp3, .ogg"));
    addCategory(QStringLiteral("Pictures"), QStringLiteral(".jpg"));
    addCategory(QStringLiteral("More sound"), QStringLiteral(".ogg"));

    const QString path = m_dir->filePath(file);
    writeFile(path, "data");
    auto d = download(path);
    if (!named.isEmpty())
        d->SetValue(QStringLiteral("category"), named);
    TSHistoryItem *item = m_history->Add();
    item->AssignFromDownload(d.get());

    const TSHistoryCategory *chosen = m_cats->FindById(item->Cat);
    QCOMPARE(chosen ? chosen->Name : QString(), expected);
    QCOMPARE(item->Filename, path);
    // None of these categories opens files, so nothing is opened.
    QVERIFY(m_opened.isEmpty());
}

void TestHistory::automaticOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("categoryAuto");
    QTest::addColumn<QString>("execute");
    QTest::addColumn<bool>("opened");

    QTest::newRow("category opens a document") << "a.txt" << QByteArray("hello") << false << true << "" << true;
    QTest::newRow("download asks to open") << "a.txt" << QByteArray("hello") << false << false << "true" << true;
    // Only the exact lower-case text true asks for the file to be opened.
    QTest::newRow("only exactly true") << "a.txt" << QByteArray("hello") << false << false << "TRUE" << false;
    QTest::newRow("nobody asks") << "a.txt" << QByteArray("hello") << false << false << "" << false;
    QTest::newRow("shell script") << "a.sh" << QByteArray("#!/bin/sh\n") << false << true << "true" << false;
    // Content that starts with #! is refused even under a harmless extension.
    QTest::newRow("script behind a harmless name") << "a.txt" << QByteArray("#!/usr/bin/python3\nprint(1)\n")
                                                   << false << true << "" << false;
    // A file with execute permission is never opened, even when its category asks for it.
    QTest::newRow("execute permission") << "a.txt" << QByteArray("hello") << true << true << "" << false;
    QTest::newRow("program for another system") << "setup.exe" << QByteArray("MZ") << false << false << "true"
                                                << false;
    // A desktop launcher is not opened even when its category asks for it.
    QTest::newRow("launcher") << "a.desktop" << QByteArray("[Desktop Entry]\nExec=id\n") << false << true << ""
                              << false;
}

void TestHistory::automaticOpen()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, categoryAuto);
    QFETCH(QString, execute);
    QFETCH(bool, opened);

    TSHistoryCategory *category = addCategory(QStringLiteral("All"), QStringLiteral(".txt,.sh,.exe,.desktop"));
    category->Auto = categoryAuto;
    const QString path = m_dir->filePath(file);
    writeFile(path, content);
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    auto d = download(path);
    if (!execute.isEmpty())
        d->SetValue(QStringLiteral("execute"), execute);
    m_history->Add()->AssignFromDownload(d.get());
    QCOMPARE(m_opened, opened ? QStringList{path} : QStringList{});
}

void TestHistory::htmlCheck_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("correctness");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("urls");

    // A page after blank lines and a tab. Of its five links, only the three absolute http, https
    // and ftp ones are expected to be offered.
    const QByteArray page = "\r\n\n \t<html><body><a href=\"http://mirror.example/file.zip\">get</a>"
                            "<a href=\"other.html\">rel</a><a href=\"HTTPS://secure.example/f.zip\">s</a>"
                            "<a href=\"ftp://ftp.example/f.zip\">f</a><a href=\"mailto:x@example.com\">m</a>"
                            "</body></html>";
    const QStringList links = {"http://mirror.example/file.zip", "HTTPS://secure.example/f.zip",
                               "ftp://ftp.example/f.zip"};
    QTest::newRow("page behind blank lines") << "file.zip" << page << int(dkHttp) << true << true << true << links;
    QTest::newRow("user says no") << "file.zip" << page << int(dkHttp) << true << false << true << QStringList{};
    QTest::newRow("upper-case extension") << "FILE.GZ" << page << int(dkHttp) << true << true << true << links;
    QTest::newRow("page without absolute links") << "file.zip" << QByteArray("<html><a href=\"x.zip\">x</a>")
                                                 << int(dkHttp) << true << true << true << QStringList{};
    // Archive data ahead of the <html> text means the file is not taken for a page.
    QTest::newRow("a real archive") << "file.zip" << QByteArray("PK\x03\x04<html>") << int(dkHttp) << true << true
                                    << false << QStringList{};
    // A .txt file is not checked even when its content is a page.
    QTest::newRow("text is never looked at") << "file.txt" << page << int(dkHttp) << true << true << false
                                             << QStringList{};
    QTest::newRow("only for HTTP") << "file.zip" << page << int(dkFtp) << true << true << false << QStringList{};
    QTest::newRow("check switched off") << "file.zip" << page << int(dkHttp) << false << true << false
                                        << QStringList{};
    QTest::newRow("empty file") << "file.zip" << QByteArray() << int(dkHttp) << true << true << false
                                << QStringList{};
}

void TestHistory::htmlCheck()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(bool, correctness);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QStringList, urls);

    // Switches the check off under the DownHttp section of the options.
    if (!correctness)
        m_options->SetSectionBool(QStringLiteral("DownHttp"), QStringLiteral("Correctness"), false);
    m_answer = answer;
    const QString path = m_dir->filePath(file);
    writeFile(path, content);
    auto d = download(path, quint8(kind));
    m_history->Add()->AssignFromDownload(d.get());

    QCOMPARE(m_questions.size(), asked ? 1 : 0);
    if (asked) {
        // The question names the file and asks about a correct link.
        QVERIFY(m_questions.first().startsWith(QStringLiteral("The file ") + file + QStringLiteral(" seems")));
        QVERIFY(m_questions.first().contains(QLatin1String("correct link?")));
    }
    QCOMPARE(m_addedUrls.size(), urls.isEmpty() ? 0 : 1);
    if (!urls.isEmpty())
        QCOMPARE(CommaText::split(m_addedUrls.first()), urls);
}

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
