#include "common/fakedownload.h"
#include "common/servicesscope.h"
#include "core/engine/startpoint.h"
#include "base/xmldocument.h"

#include <QtTest>

class TestStartPoint : public QObject
{
    Q_OBJECT

private:
    // One start point written by its kind and read back by the factory.
    static TStartPoint *roundTrip(const TStartPoint &point, TStartPoints &into)
    {
        XmlElement element;
        point.SaveToXml(&element);
        const QByteArray text = [&] {
            XmlDocument doc;
            doc.root()->assign(element);
            return doc.saveToData();
        }();
        XmlDocument doc;
        if (!doc.loadFromData(text))
            return nullptr;
        return into.AddFromXml(doc.root());
    }

    static std::unique_ptr<XmlElement> parse(const QByteArray &xml)
    {
        XmlDocument doc;
        if (!doc.loadFromData(xml))
            return nullptr;
        return doc.root()->clone();
    }

private slots:
    void cutUrlParameters_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("cut");
        QTest::newRow("query") << "http://a.com/x.php?id=1" << "http://a.com/x.php";
        QTest::newRow("semicolon") << "http://a.com/x;jsessionid=2?y" << "http://a.com/x";
        QTest::newRow("port stays") << "http://a.com:81/x" << "http://a.com:81/x";
        QTest::newRow("colon in path") << "http://a.com/x:y/z" << "http://a.com/x";
        QTest::newRow("nothing to cut") << "ftp://a.com/dir/" << "ftp://a.com/dir/";
    }

    void cutUrlParameters()
    {
        QFETCH(QString, url);
        QFETCH(QString, cut);
        QCOMPARE(CutUrlParameters(url), cut);
    }

    void getBaseDir_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("base");
        QTest::newRow("bare host") << "http://www.example.com" << "http://www.example.com/";
        QTest::newRow("page with query") << "http://example.com/dir/page.html?x=1" << "http://example.com/dir/";
        QTest::newRow("folder without slash") << "http://example.com/dir" << "http://example.com/dir/";
        QTest::newRow("dotted folder") << "http://example.com/a.b/c" << "http://example.com/a.b/c/";
        QTest::newRow("no scheme, no separator") << "example.com" << "";
        QTest::newRow("port") << "http://example.com:8080/x/y.htm" << "http://example.com:8080/x/";
        QTest::newRow("host with port") << "http://example.com:8080" << "http://example.com:8080/";
        QTest::newRow("https bare host") << "https://www.example.com" << "https://www.example.com/";
        QTest::newRow("https page") << "https://example.com/d/p.htm" << "https://example.com/d/";
        QTest::newRow("ftp bare host") << "ftp://ftp.example.com" << "ftp://ftp.example.com/";
        QTest::newRow("backslash") << "http://example.com\\d\\p.htm" << "http://example.com\\d\\";
    }

    void getBaseDir()
    {
        QFETCH(QString, address);
        QFETCH(QString, base);
        TWStartPoint point;
        point.Address = address;
        QCOMPARE(point.GetBaseDir(), base);
    }

    void computeLevels_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("pageIn");
        QTest::addColumn<QString>("pageOut");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("levelIn");
        QTest::addColumn<int>("levelOut");
        const QString start = QStringLiteral("http://www.example.com/dir/");
        QTest::newRow("inside, without www") << start << "2" << "0" << "http://example.com/dir/a.htm" << 3 << 0;
        QTest::newRow("other site") << start << "2" << "0" << "http://example.org/" << 2 << 1;
        QTest::newRow("upper case link") << start << "0" << "0" << "HTTP://WWW.EXAMPLE.COM/DIR/X" << 1 << 0;
        QTest::newRow("above the start folder") << start << "0" << "0" << "http://example.com/other/" << 0 << 1;
        QTest::newRow("https start, https link")
            << "https://www.example.com/dir/" << "1" << "1" << "https://example.com/dir/b/" << 2 << 1;
        QTest::newRow("levels not numbers") << start << "x" << "" << "http://example.com/dir/a" << 1 << 0;
        QTest::newRow("empty base counts as leaving") << "example.com" << "0" << "0" << "example.com/a" << 0 << 1;
    }

    void computeLevels()
    {
        QFETCH(QString, start);
        QFETCH(QString, pageIn);
        QFETCH(QString, pageOut);
        QFETCH(QString, link);
        QFETCH(int, levelIn);
        QFETCH(int, levelOut);
        TWStartPoint point;
        point.Address = start;
        auto *page = new FakeDownload(start);
        page->Values.insert(QStringLiteral("levelin"), pageIn);
        page->Values.insert(QStringLiteral("levelout"), pageOut);
        qint32 in = -7;
        qint32 out = -7;
        point.ComputeLevels(page, link, in, out);
        page->Free();
        QCOMPARE(in, levelIn);
        QCOMPARE(out, levelOut);
    }

    void withinLevels_data()
    {
        QTest::addColumn<int>("limitIn");
        QTest::addColumn<int>("limitOut");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("levelIn");
        QTest::addColumn<int>("levelOut");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("within");
        const QString page = QStringLiteral("http://a.com/p.htm");
        QTest::newRow("1,0 pass") << 1 << 0 << -1 << 1 << 0 << page << true;
        QTest::newRow("2,0 too deep") << 1 << 0 << -1 << 2 << 0 << page << false;
        QTest::newRow("1,1 left the site") << 1 << 0 << -1 << 1 << 1 << page << false;
        QTest::newRow("picture at any depth") << 1 << 0 << -1 << 9 << 9 << "http://b.com/x.GIF" << true;
        QTest::newRow("script at any depth") << 0 << 0 << 0 << 5 << 5 << "http://b.com/x.js" << true;
        QTest::newRow("unlimited") << -1 << -1 << -1 << 100 << 100 << page << true;
        QTest::newRow("sum over limit") << -1 << -1 << 3 << 2 << 2 << page << false;
        QTest::newRow("sum at limit") << -1 << -1 << 4 << 2 << 2 << page << true;
    }

    void withinLevels()
    {
        QFETCH(int, limitIn);
        QFETCH(int, limitOut);
        QFETCH(int, limit);
        QFETCH(int, levelIn);
        QFETCH(int, levelOut);
        QFETCH(QString, url);
        QFETCH(bool, within);
        TWStartPoint point;
        point.LevelIn = limitIn;
        point.LevelOut = limitOut;
        point.Level = limit;
        QCOMPARE(point.WithinLevels(levelIn, levelOut, url), within);
    }

    void accept_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("expert");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty mask") << "" << false << "http://a.com/x" << true;
        QTest::newRow("blank mask") << " \t\r\n" << true << "http://a.com/x" << true;
        QTest::newRow("wildcard match") << "*a.com/doc/*" << false << "http://A.COM/doc/1.htm" << true;
        QTest::newRow("wildcard miss") << "*a.com/doc/*" << false << "http://a.com/img/1.gif" << false;
        QTest::newRow("expression anywhere") << "doc/[0-9]+" << true << "http://a.com/doc/12.htm" << true;
        QTest::newRow("expression miss") << "^ftp:" << true << "http://a.com/" << false;
        QTest::newRow("broken expression") << "doc/(" << true << "http://a.com/doc/(" << false;
    }

    void accept()
    {
        QFETCH(QString, mask);
        QFETCH(bool, expert);
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        TWStartPoint point;
        point.Mask = mask;
        point.Expert = expert;
        QCOMPARE(point.Accept(url), accepted);
    }

    void brokenExpressionIsReportedOnLoad()
    {
        ServicesScope services;
        const auto element = parse("<StartPoint Type=\"Http\"><Address>http://a.com/</Address><Status>1</Status>"
                                   "<Id>4</Id><Mask Expert=\"-1\">[unclosed</Mask></StartPoint>");
        TStartPoints points;
        TStartPoint *point = points.AddFromXml(element.get());
        QVERIFY(point);
        QCOMPARE(services.LogLines.size(), 1);
        QVERIFY(services.LogLines.first().contains(QLatin1String("http://a.com/")));
        QVERIFY(!point->Accept(QStringLiteral("http://a.com/[unclosed")));
    }

    void roundTripEachKind()
    {
        TStartPoints points;
        TWStartPoint web;
        web.Address = QStringLiteral("http://a.com/d/");
        web.Status = 5;
        web.LevelIn = 3;
        web.LevelOut = 0;
        web.Level = 2;
        web.Mask = QStringLiteral("a.com/(x|y)");
        web.Expert = true;
        auto *w = dynamic_cast<TWStartPoint *>(roundTrip(web, points));
        QVERIFY(w);
        QCOMPARE(w->Address, web.Address);
        QCOMPARE(w->Status, quint8(5));
        QCOMPARE(w->Id, web.Id);
        QCOMPARE(w->LevelIn, 3);
        QCOMPARE(w->LevelOut, 0);
        QCOMPARE(w->Level, 2);
        QCOMPARE(w->Mask, web.Mask);
        QVERIFY(w->Expert);

        TFStartPoint ftp;
        ftp.Address = QStringLiteral("ftp://f.com/pub/");
        ftp.Level = 4;
        auto *f = dynamic_cast<TFStartPoint *>(roundTrip(ftp, points));
        QVERIFY(f);
        QCOMPARE(f->Level, 4);
        QCOMPARE(f->Id, ftp.Id);

        TNStartPoint news;
        news.Address = QStringLiteral("alt.test");
        news.LastHeader = 12345;
        auto *n = dynamic_cast<TNStartPoint *>(roundTrip(news, points));
        QVERIFY(n);
        QCOMPARE(n->Address, news.Address);
        QCOMPARE(n->LastHeader, 12345);
        QCOMPARE(points.Count(), 3);
    }

    void loadRules_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("level");
        QTest::newRow("levels default to -1")
            << QByteArray("<StartPoint Type='Http'><Address>a</Address><Status>1</Status><Id>1</Id>"
                          "<Mask Expert='0'/></StartPoint>")
            << true << 1 << -1;
        QTest::newRow("status not a number")
            << QByteArray("<StartPoint Type='Ftp'><Address>a</Address><Status>x</Status><Id>1</Id></StartPoint>")
            << true << 255 << -1;
        QTest::newRow("no Id")
            << QByteArray("<StartPoint Type='Nntp'><Address>a</Address><Status>1</Status></StartPoint>") << false
            << 0 << -1;
        QTest::newRow("no Expert attribute")
            << QByteArray("<StartPoint Type='Http'><Address>a</Address><Status>1</Status><Id>1</Id>"
                          "<Level>2</Level><Mask>x</Mask></StartPoint>")
            << false << 1 << 2;
        QTest::newRow("Expert not Boolean")
            << QByteArray("<StartPoint Type='Http'><Address>a</Address><Status>1</Status><Id>1</Id>"
                          "<Mask Expert='maybe'>x</Mask></StartPoint>")
            << false << 1 << -1;
    }

    void loadRules()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, read);
        QFETCH(int, status);
        QFETCH(int, level);
        const auto element = parse(xml);
        QVERIFY(element);
        TStartPoints points;
        TStartPoint *point = points.AddFromXml(element.get());
        QVERIFY(point);
        // A failed read still appends the start point, with what it read.
        QCOMPARE(points.Count(), 1);
        QCOMPARE(point->LoadFromXml(element.get()), read);
        QCOMPARE(int(point->Status), status);
        if (auto *w = dynamic_cast<TWStartPoint *>(point))
            QCOMPARE(w->Level, level);
        if (auto *f = dynamic_cast<TFStartPoint *>(point))
            QCOMPARE(f->Level, level);
    }

    void listLoad()
    {
        ServicesScope services;
        TStartPoints points;
        QVERIFY(!points.LoadFromXml(nullptr));

        // Unknown types are skipped; a repeated identifier gets a new one.
        const auto list = parse("<StartPoints>"
                                "<StartPoint Type='Http'><Address>a</Address><Status>1</Status><Id>7</Id>"
                                "<Mask Expert='0'/></StartPoint>"
                                "<StartPoint Type='Gopher'><Address>b</Address><Status>1</Status><Id>8</Id>"
                                "</StartPoint>"
                                "<StartPoint Type='Nntp'><Address>c</Address><Status>5</Status><Id>7</Id>"
                                "</StartPoint>"
                                "<StartPoint Type='Ftp'><Address>d</Address><Status>1</Status><Id>9</Id>"
                                "</StartPoint>"
                                "</StartPoints>");
        QVERIFY(points.LoadFromXml(list.get()));
        QCOMPARE(points.Count(), 3);
        QCOMPARE(points.GetItem(0)->Id, QStringLiteral("7"));
        QCOMPARE(points.GetItem(1)->Address, QStringLiteral("c"));
        QVERIFY(points.GetItem(1)->Id != QStringLiteral("7"));
        QVERIFY(points.GetItem(1)->Id != QStringLiteral("9"));
        QCOMPARE(points.GetItem(2)->Id, QStringLiteral("9"));
        QCOMPARE(services.LogLines.size(), 1);
        QCOMPARE(points.CountNew(), 2);

        // One start point without a type: nothing is added.
        TStartPoints other;
        const auto untyped = parse("<StartPoints>"
                                   "<StartPoint Type='Ftp'><Address>d</Address><Status>1</Status><Id>1</Id>"
                                   "</StartPoint>"
                                   "<StartPoint><Address>e</Address><Status>1</Status><Id>2</Id></StartPoint>"
                                   "</StartPoints>");
        QVERIFY(!other.LoadFromXml(untyped.get()));
        QCOMPARE(other.Count(), 0);

        std::unique_ptr<TStartPoint> taken = points.Delete(0);
        QVERIFY(taken);
        QCOMPARE(taken->Address, QStringLiteral("a"));
        QCOMPARE(points.Count(), 2);
        QVERIFY(!points.Delete(5));
    }

    void listSave()
    {
        TStartPoints points;
        points.AddWeb()->Address = QStringLiteral("http://a.com/");
        points.AddNntp()->Address = QStringLiteral("alt.x");
        XmlElement element;
        points.SaveToXml(&element);
        QCOMPARE(element.name(), QStringLiteral("StartPoints"));
        QCOMPARE(element.childCount(), 2);
        const XmlElement *web = element.childAt(0);
        QCOMPARE(web->name(), QStringLiteral("StartPoint"));
        QCOMPARE(web->attribute(QStringLiteral("Type")), QStringLiteral("Http"));
        QStringList names;
        for (const XmlElement *c : web->children())
            names << c->name();
        QCOMPARE(names, QStringList({"Address", "Status", "Id", "LevelIn", "LevelOut", "Level", "Mask"}));
        QCOMPARE(web->child(QStringLiteral("Mask"))->attribute(QStringLiteral("Expert")), QStringLiteral("0"));
        QCOMPARE(element.childAt(1)->attribute(QStringLiteral("Type")), QStringLiteral("Nntp"));
        QCOMPARE(element.childAt(1)->childValue(QStringLiteral("LastHeader")), QStringLiteral("-1"));
    }
};

QTEST_GUILESS_MAIN(TestStartPoint)
#include "tst_startpoint.moc"
