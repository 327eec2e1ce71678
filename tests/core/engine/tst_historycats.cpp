/*
 * Qt tests for the history category list and single categories: XML save and load, fresh ids for
 * entries without a usable one, deletion, lookups, and resolving folders and icon paths. Before
 * each test, init builds a temporary program folder, an empty history and an empty category list,
 * connects them through HistoryHost and makes its NewId hand out 1, 2, 3 in turn, so the exact ids
 * the tests compare rest on that counter. cleanup resets the host before freeing the objects it
 * was given.
 */
#include "common/testsupport.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/historyhost.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestHistoryCats : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip();
    void missingIdsGetFreshOnes();
    void deleteMovesItemsToNoCategory();
    void lookups();
    void getDir_data();
    void getDir();
    void icons_data();
    void icons();
    void assign();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<TSHistory> m_history;
    std::unique_ptr<TSHistoryCats> m_cats;
    // Read and advanced by the NewId callback set in init, and reset to 1 there so the first Add
    // of every test gets Id 1.
    qint32 m_nextId = 1;
};

void TestHistoryCats::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_history = std::make_unique<TSHistory>();
    m_cats = std::make_unique<TSHistoryCats>();
    m_nextId = 1;
    // The category list is given the history only here, yet Delete in deleteMovesItemsToNoCategory
    // changes this history's items.
    HistoryHost().Connect(nullptr, m_history.get(), m_cats.get());
    // Post-increment: the first call returns 1 and leaves 2 for the next.
    HistoryHost().NewId = [this] { return m_nextId++; };
}

void TestHistoryCats::cleanup()
{
    // The host is reset first so that it no longer points at the objects freed on the following
    // lines.
    HistoryHost().Reset();
    m_cats.reset();
    m_history.reset();
    m_folder.reset();
}

void TestHistoryCats::roundTrip()
{
    TSHistoryCategory *plain = m_cats->Add();
    plain->Name = QStringLiteral("Plain");
    plain->Small = QStringLiteral("s.ico");
    TSHistoryCategory *full = m_cats->Add();
    full->Name = QStringLiteral("Vidéos & films");
    full->Large = QStringLiteral("/icons/l.png");
    full->Extensions = QStringLiteral(".avi,.mpg");
    full->Auto = true;
    full->Dir = QStringLiteral("/home/u/Videos/");
    QCOMPARE(plain->Id, 1);
    QCOMPARE(full->Id, 2);

    XmlDocument doc(QStringLiteral("Whatever"));
    m_cats->SaveToXml(doc.root());
    QCOMPARE(doc.root()->name(), QStringLiteral("HistoryCats"));
    QCOMPARE(doc.root()->childCount(), 2);
    QStringList names;
    for (const auto &attribute : doc.root()->childAt(0)->attributes())
        names << attribute.first;
    // An empty Large is still written while empty Extensions and Dir are left out, and the
    // attributes come in this fixed order.
    QCOMPARE(names, QStringList({"Name", "Small", "Large", "Auto", "Id"}));
    names.clear();
    for (const auto &attribute : doc.root()->childAt(1)->attributes())
        names << attribute.first;
    QCOMPARE(names, QStringList({"Name", "Small", "Large", "Extensions", "Auto", "Dir", "Id"}));
    // A true Auto is written as -1.
    QCOMPARE(doc.root()->childAt(1)->attribute("Auto"), QStringLiteral("-1"));

    XmlDocument read;
    QVERIFY(read.loadFromData(doc.saveToData()));
    TSHistoryCats loaded;
    QVERIFY(loaded.LoadFromXml(read.root()));
    QCOMPARE(loaded.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TSHistoryCategory *a = m_cats->GetItem(i);
        const TSHistoryCategory *b = loaded.GetItem(i);
        QCOMPARE(b->Name, a->Name);
        QCOMPARE(b->Small, a->Small);
        QCOMPARE(b->Large, a->Large);
        QCOMPARE(b->Extensions, a->Extensions);
        QCOMPARE(b->Auto, a->Auto);
        QCOMPARE(b->Dir, a->Dir);
        QCOMPARE(b->Id, a->Id);
    }
    // Nothing to read changes nothing.
    QVERIFY(loaded.LoadFromXml(nullptr));
    QCOMPARE(loaded.Count(), 2);
}

void TestHistoryCats::missingIdsGetFreshOnes()
{
    XmlDocument doc;
    // Entry a has no Id and c has one that is not a number, while b and d keep 1 and 3. The
    // counter's 1 is taken, so a gets 2; then 3 is taken even though d comes after c, so c gets 4.
    // Fresh ids thus avoid ids that appear later in the file.
    QVERIFY(doc.loadFromData("<HistoryCats><Category Name=\"a\"/><Category Name=\"b\" Id=\"1\"/>"
                             "<Category Name=\"c\" Id=\"x\"/><Category Name=\"d\" Id=\"3\"/></HistoryCats>"));
    QVERIFY(m_cats->LoadFromXml(doc.root()));
    QCOMPARE(m_cats->Count(), 4);
    QList<qint32> ids;
    for (int i = 0; i < m_cats->Count(); ++i)
        ids << m_cats->GetItem(i)->Id;
    // The file's own ids stay; the fresh ones avoid them.
    QCOMPARE(ids, QList<qint32>({2, 1, 4, 3}));
    // A missing Auto attribute reads as false.
    QVERIFY(!m_cats->GetItem(0)->Auto);
    // The counter has moved past 4, so the next new category gets 5.
    QCOMPARE(m_cats->Add()->Id, 5);
}

void TestHistoryCats::deleteMovesItemsToNoCategory()
{
    TSHistoryCategory *keep = m_cats->Add();
    const qint32 gone = m_cats->Add()->Id;
    // Two categories now share one Id.
    m_cats->Add()->Id = gone;  // a second category with the same Id
    QCOMPARE(m_cats->Count(), 3);
    for (qint32 cat : {gone, keep->Id, gone})
        m_history->Add()->Cat = cat;

    // Both categories with that Id go, every history item pointing at it gets Cat 0, and the item
    // of the kept category is left alone.
    m_cats->Delete(gone);
    QCOMPARE(m_cats->Count(), 1);
    QCOMPARE(m_cats->GetItem(0), keep);
    QCOMPARE(m_history->GetItem(0)->Cat, 0);
    QCOMPARE(m_history->GetItem(1)->Cat, keep->Id);
    QCOMPARE(m_history->GetItem(2)->Cat, 0);
}

void TestHistoryCats::lookups()
{
    TSHistoryCategory *first = m_cats->Add();
    TSHistoryCategory *second = m_cats->Add();
    second->Id = first->Id;
    // With two entries sharing an Id, FindById returns the later one.
    QCOMPARE(m_cats->FindById(first->Id), second);
    QCOMPARE(m_cats->FindById(99), nullptr);
    QCOMPARE(m_cats->GetItem(0), first);
    // An index past the end or below zero gives nullptr.
    QCOMPARE(m_cats->GetItem(m_cats->Count()), nullptr);
    QCOMPARE(m_cats->GetItem(-1), nullptr);
}

void TestHistoryCats::getDir_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("without slash") << "/home/u/Music" << "/home/u/Music/";
    QTest::newRow("with slash") << "/home/u/Music/" << "/home/u/Music/";
    // A trailing backslash, as older files store it, is turned into a slash rather than followed
    // by one.
    QTest::newRow("older file") << "/home/u/Music\\" << "/home/u/Music/";
}

void TestHistoryCats::getDir()
{
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    TSHistoryCategory category;
    category.Dir = dir;
    QCOMPARE(category.GetDir(), expected);
}

void TestHistoryCats::icons_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");  // "<home>" is the program folder, "<tmp>" the test file
    QTest::newRow("name") << "zip.ico" << "<home>/Icons/zip.ico";
    QTest::newRow("existing full path") << "<tmp>" << "<tmp>";
    QTest::newRow("missing full path") << "/nowhere/zip.ico" << "<home>/Icons/zip.ico";
    // Only the file name of a relative path is used, so the result stays inside the Icons folder.
    QTest::newRow("never climbs out") << "../../secret.png" << "<home>/Icons/secret.png";
    QTest::newRow("older file") << "sub\\zip.ico" << "<home>/Icons/zip.ico";
}

void TestHistoryCats::icons()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // A file of that name in the current folder must not be taken.
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    // Restores the current folder even when a QCOMPARE returns early.
    auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    // A lookup relative to the current folder would find this zip.ico; the expected values name
    // the Icons folder instead.
    QFile(QStringLiteral("zip.ico")).open(QIODevice::WriteOnly);
    const QString existing = cwd.filePath(QStringLiteral("own.ico"));
    QFile(existing).open(QIODevice::WriteOnly);

    auto fill = [&](QString text) {
        return text.replace(QLatin1String("<home>"), m_folder->path()).replace(QLatin1String("<tmp>"), existing);
    };
    TSHistoryCategory category;
    category.Small = fill(value);
    category.Large = fill(value);
    QCOMPARE(QDir::cleanPath(category.GetSmallIcon()), fill(expected));
    QCOMPARE(QDir::cleanPath(category.GetLargeIcon()), fill(expected));
}

void TestHistoryCats::assign()
{
    TSHistoryCategory target;
    target.Small = QStringLiteral("zip.ico");
    target.Large = QStringLiteral("old.ico");

    TSHistoryCategory source;
    source.Id = 12;
    source.Name = QStringLiteral("Archives");
    source.Small = target.GetSmallIcon();  // the dialog showed the resolved path
    source.Large = QStringLiteral("new.ico");
    source.Extensions = QStringLiteral(".zip");
    source.Auto = true;
    source.Dir = QStringLiteral("/home/u/Archives");

    target.Assign(source);
    QCOMPARE(target.Id, 12);
    QCOMPARE(target.Name, source.Name);
    // The source's Small equals what the target's own "zip.ico" resolves to, so Assign keeps the
    // short form; Large differs and is taken as given.
    QCOMPARE(target.Small, QStringLiteral("zip.ico"));
    QCOMPARE(target.Large, QStringLiteral("new.ico"));
    QCOMPARE(target.Extensions, source.Extensions);
    QVERIFY(target.Auto);
    // Assign stores the folder with a trailing slash added.
    QCOMPARE(target.Dir, QStringLiteral("/home/u/Archives/"));
}

QTEST_GUILESS_MAIN(TestHistoryCats)
#include "tst_historycats.moc"
