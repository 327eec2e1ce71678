#include "base/xmldocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestXmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        XmlDocument doc(QStringLiteral("Options"));
        doc.root()->setAttribute(QStringLiteral("Version"), QStringLiteral("1.1"));
        doc.root()->setChildValue(QStringLiteral("DownloadDir"), QStringLiteral("/tmp/é & <x>"));
        doc.root()->setChildBool(QStringLiteral("UseLog"), true);
        XmlElement *item = doc.root()->addChild(QStringLiteral("Item"));
        item->setAttribute(QStringLiteral("Url"), QStringLiteral("http://a/?b=\"c\"&d"));
        item->setAttribute(QStringLiteral("A"), QStringLiteral("1"));

        XmlDocument back;
        QVERIFY(back.loadFromData(doc.saveToData()));
        QCOMPARE(back.root()->name(), QStringLiteral("Options"));
        QCOMPARE(back.root()->childValue(QStringLiteral("downloaddir")), QStringLiteral("/tmp/é & <x>"));
        QCOMPARE(back.root()->child(QStringLiteral("USELOG"))->value(), QStringLiteral("-1"));
        QVERIFY(back.root()->childBool(QStringLiteral("UseLog")));
        const XmlElement *it = back.root()->child(QStringLiteral("item"));
        QVERIFY(it);
        QCOMPARE(it->attribute(QStringLiteral("url")), QStringLiteral("http://a/?b=\"c\"&d"));
        QCOMPARE(it->attributes().at(0).first, QStringLiteral("Url"));
        QCOMPARE(it->attributes().at(1).first, QStringLiteral("A"));
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("7") << "7" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("junk") << "yes" << false;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        XmlElement e(QStringLiteral("B"), text);
        QCOMPARE(e.boolValue(!expected), expected);
    }

    void brokenInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("hello world");
        QTest::newRow("unclosed") << QByteArray("<Options><A>1</A>");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01", 5);
        QTest::newRow("deep") << (QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000));
    }
    void brokenInput()
    {
        QFETCH(QByteArray, data);
        XmlDocument doc(QStringLiteral("Options"));
        doc.root()->addChild(QStringLiteral("Old"));
        QVERIFY(!doc.loadFromData(data));
        QVERIFY(!doc.errorString().isEmpty());
        QCOMPARE(doc.root()->childCount(), 0);
        QCOMPARE(doc.root()->name(), QStringLiteral("Options"));
    }

    void latin1Declared()
    {
        const QByteArray data("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><T>caf\xe9</T></R>");
        XmlDocument doc;
        QVERIFY(doc.loadFromData(data));
        QCOMPARE(doc.root()->childValue(QStringLiteral("T")), QString::fromUtf8("café"));
    }

    void fileSaveIsPrivate()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Options.xml"));
        XmlDocument doc(QStringLiteral("Options"));
        XmlDocument::SaveOptions options;
        options.privateFile = true;
        QVERIFY(doc.saveToFile(name, options));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        XmlDocument back;
        QVERIFY(back.loadFromFile(name));
        QVERIFY(!back.loadFromFile(dir.filePath(QStringLiteral("missing.xml"))));
        QVERIFY(back.errorString().contains(QStringLiteral("missing.xml")));
    }

    // Control characters and names that are not XML names must not make the
    // saved file unreadable.
    void awkwardContentStaysLoadable()
    {
        XmlDocument doc(QStringLiteral("R"));
        doc.root()->setChildValue(QStringLiteral("V"), QStringLiteral("a\x01" "b\x1f c"));
        doc.root()->addChild(QStringLiteral("a b"))->setAttribute(QStringLiteral("x y"), QStringLiteral("q"));
        doc.root()->addChild(QStringLiteral("1x"));
        doc.root()->addChild(QString());
        XmlDocument back;
        QVERIFY2(back.loadFromData(doc.saveToData()), qPrintable(back.errorString()));
        QCOMPARE(back.root()->childValue(QStringLiteral("V")), QStringLiteral("a\x01" "b\x1f c"));
        QCOMPARE(back.root()->childAt(1)->name(), QStringLiteral("a_b"));
        QCOMPARE(back.root()->childAt(1)->attribute(QStringLiteral("x_y")), QStringLiteral("q"));
        QCOMPARE(back.root()->childAt(2)->name(), QStringLiteral("_1x"));
        QCOMPARE(back.root()->childAt(3)->name(), QStringLiteral("Item"));
    }

    void cloneAndAssign()
    {
        XmlElement a(QStringLiteral("A"), QStringLiteral("v"));
        a.addChild(QStringLiteral("B"))->addChild(QStringLiteral("C"), QStringLiteral("c"));
        XmlElement b;
        b.assign(a);
        a.child(QStringLiteral("B"))->child(QStringLiteral("C"))->setValue(QStringLiteral("changed"));
        QCOMPARE(b.child(QStringLiteral("b"))->child(QStringLiteral("c"))->value(), QStringLiteral("c"));
        QCOMPARE(b.child(QStringLiteral("b"))->parent(), &b);
    }

    void progressReported()
    {
        XmlDocument doc(QStringLiteral("Queue"));
        for (int i = 0; i < 2500; ++i)
            doc.root()->addChild(QStringLiteral("Item"))->setIntAttribute(QStringLiteral("N"), i);
        qint64 calls = 0, last = 0;
        XmlDocument back;
        QVERIFY(back.loadFromData(doc.saveToData(), [&](qint64 done, qint64) { ++calls; last = done; }));
        QVERIFY(calls >= 2);
        QCOMPARE(last, qint64(2501));
        QCOMPARE(back.root()->childCount(), 2500);
    }
};

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_xmldocument.moc"
