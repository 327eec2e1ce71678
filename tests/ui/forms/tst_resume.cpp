#include "common/controllerscope.h"
#include "common/scriptedchooser.h"
#include "common/testserver.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/strings.h"
#include "ui/controls/zrprogression.h"
#include "ui/forms/resume.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

const QColor darkGreen = TZrProgression::ColorFromBgr(0x8000);
const QColor red = TZrProgression::ColorFromBgr(0xFF);

// Bytes that are never zero, so only the runs a test puts in are runs.
QByteArray data(qint64 size, quint32 seed = 3)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(1 + generator.bounded(255));
    return bytes;
}

QByteArray zeros(qint64 size)
{
    return QByteArray(size, '\0');
}

// Reads up to failAt bytes of content, then fails.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray content, qint64 failAt)
        : m_content(std::move(content)), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (m_pos >= m_failAt) {
            setErrorString(QStringLiteral("device broke"));
            return -1;
        }
        const qint64 n = std::min(max, m_failAt - m_pos);
        std::memcpy(out, m_content.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_content;
    qint64 m_failAt;
    qint64 m_pos = 0;
};

// A large file of zeros with data stretches at given offsets, read from
// memory.
class SparseDevice : public QIODevice
{
public:
    SparseDevice(qint64 size, QList<QPair<qint64, QByteArray>> stretches)
        : m_size(size), m_stretches(std::move(stretches))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min(max, m_size - m_pos);
        if (n <= 0)
            return 0;
        std::memset(out, 0, size_t(n));
        for (const auto &[at, bytes] : m_stretches) {
            const qint64 from = std::max(at, m_pos);
            const qint64 to = std::min(at + bytes.size(), m_pos + n);
            if (from < to)
                std::memcpy(out + (from - m_pos), bytes.constData() + (from - at), size_t(to - from));
        }
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
    QList<QPair<qint64, QByteArray>> m_stretches;
    qint64 m_pos = 0;
};

class Rig
{
public:
    explicit Rig(const QStringList &builtPlugins = {})
        : Scope({QStringLiteral("fakeprotocol")}, builtPlugins)
    {
        Window = std::make_unique<TfoResume>();
    }
    QString write(const QByteArray &bytes)
    {
        const QString name = Folder.filePath(QStringLiteral("part.bin"));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return name;
    }
    // Scans the file through the browse button and waits for the end.
    void scan(const QString &fileName)
    {
        QSignalSpy done(Window.get(), &TfoResume::scanFinished);
        Chooser->answer(fileName);
        Window->findChild<QToolButton *>(QStringLiteral("FileButton"))->click();
        // A map on record answers at once; a scan answers later.
        QVERIFY(done.size() == 1 || done.wait(60000));
    }
    QList<QPair<qint64, qint64>> parts() const
    {
        QList<QPair<qint64, qint64>> out;
        const XmlElement *parts = Window->State()->child(QStringLiteral("Parts"));
        for (const XmlElement *part : parts->children()) {
            out.append({part->attribute(QStringLiteral("Start")).toLongLong(),
                        part->attribute(QStringLiteral("Length")).toLongLong()});
            if (part->attribute(QStringLiteral("Deleted")) != QLatin1String("0"))
                out.append({-1, -1});
        }
        return out;
    }
    bool okEnabled() const { return Window->findChild<QPushButton *>(QStringLiteral("OkButton"))->isEnabled(); }

    ControllerScope Scope;
    QTemporaryDir Folder;
    ChooserScope Chooser;
    std::unique_ptr<TfoResume> Window;
};

using Parts = QList<QPair<qint64, qint64>>;

} // namespace

class TestResume : public QObject
{
    Q_OBJECT

private slots:
    void scale()
    {
        QCOMPARE(TfoResume::ScaleFor(0), qint64(1024));
        QCOMPARE(TfoResume::ScaleFor(1000000), qint64(1024));
        QCOMPARE(TfoResume::ScaleFor(2000000), qint64(2048));
        QCOMPARE(TfoResume::ScaleFor(qint64(5) << 30), qint64(8) << 20);
    }

    void scanTable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Parts>("parts");
        QTest::newRow("10240 zeros is not a part") << data(5000) + zeros(10240) + data(5000) << Parts{};
        QTest::newRow("10241 zeros is one") << data(5000) + zeros(10241) + data(5000) << Parts{{5000, 10241}};
        QTest::newRow("at the start") << zeros(50000) + data(20000) << Parts{{0, 50000}};
        QTest::newRow("at the end") << data(20000) + zeros(50000) << Parts{{20000, 50000}};
        QTest::newRow("across small blocks") << data(1000) + zeros(30000) + data(3000) + zeros(12000) + data(7)
                                             << Parts{{1000, 30000}, {34000, 12000}};
        QTest::newRow("across the read buffer")
            << data(TfoResume::ScanBufferBytes - 100) + zeros(20000) + data(10)
            << Parts{{TfoResume::ScanBufferBytes - 100, 20000}};
        QTest::newRow("only zeros") << zeros(20000) << Parts{{0, 20000}};
        QTest::newRow("empty file") << QByteArray() << Parts{};
    }
    void scanTable()
    {
        QFETCH(QByteArray, content);
        QFETCH(Parts, parts);
        Rig rig;
        rig.scan(rig.write(content));
        QCOMPARE(rig.parts(), parts);
        QCOMPARE(rig.Window->FileSize(), qint64(content.size()));
        QCOMPARE(rig.okEnabled(), !parts.isEmpty());
        QVERIFY(rig.Window->Map()->isVisibleTo(rig.Window.get()));
        QCOMPARE(rig.Scope.Windows->Messages, parts.isEmpty() ? QStringList{Strings::NotResuming} : QStringList{});
    }

    void mapScaleAndColours()
    {
        Rig rig;
        rig.scan(rig.write(data(300000) + zeros(20000) + data(680000)));
        TZrProgression *map = rig.Window->Map();
        QCOMPARE(map->Scale(), qint64(1024));
        QCOMPARE(map->BlockCount(), 976);
        // Data was met first: dark green; the part red.
        QCOMPARE(map->BlockColor(0), darkGreen);
        QCOMPARE(map->BlockColor(300000 / 1024 + 5), red);
        QCOMPARE(map->BlockColor(975), darkGreen);

        // A second scan in the same window empties the map and the parts.
        rig.scan(rig.write(zeros(50000) + data(1950000)));
        QCOMPARE(map->Scale(), qint64(2048));
        QCOMPARE(rig.parts(), (Parts{{0, 50000}}));

        // A file that begins with its empty part gets the other way round.
        Rig other;
        other.scan(other.write(zeros(50000) + data(1950000)));
        QCOMPARE(other.Window->Map()->Scale(), qint64(2048));
        QCOMPARE(other.Window->Map()->BlockColor(0), darkGreen);
        QCOMPARE(other.Window->Map()->BlockColor(500), red);
        QCOMPARE(other.parts(), (Parts{{0, 50000}}));
    }

    void stateHandedToTheDownload()
    {
        Rig rig;
        const QString file = rig.write(data(40000) + zeros(30000) + data(100) + zeros(15000));
        rig.scan(file);
        rig.Window->findChild<QLineEdit *>(QStringLiteral("UrlEdit"))->setText(QStringLiteral("fake://h.test/part.bin"));
        TPluginDownload *download = rig.Window->CreateDownload();
        QVERIFY(download);
        const QString xml = download->GetValue(QStringLiteral("loadedstate"));
        QCOMPARE(xml, QString::fromUtf8(rig.Window->StateXml()));
        QXmlStreamReader reader(xml);
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.name(), QLatin1String("Download"));
        QStringList names;
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            names.append(attribute.name().toString() + QLatin1Char('=') + attribute.value().toString());
        QCOMPARE(names, (QStringList{QStringLiteral("Size=85100"), QStringLiteral("Filename=") + file,
                                     QStringLiteral("Status=1"), QStringLiteral("Url=fake://h.test/part.bin"),
                                     QStringLiteral("Resumable=-1"), QStringLiteral("Progress=40100")}));
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.name(), QLatin1String("Parts"));
        QStringList parts;
        while (reader.readNextStartElement()) {
            QStringList attributes;
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                attributes.append(attribute.name().toString() + QLatin1Char('=') + attribute.value().toString());
            parts.append(attributes.join(QLatin1Char(' ')));
            reader.skipCurrentElement();
        }
        QCOMPARE(parts, (QStringList{QStringLiteral("Start=40000 Length=30000 Deleted=0"),
                                     QStringLiteral("Start=70100 Length=15000 Deleted=0")}));
        // No download for an address nobody serves: nothing is handed on.
        rig.Window->findChild<QLineEdit *>(QStringLiteral("UrlEdit"))->setText(QStringLiteral("none://h.test/x"));
        QVERIFY(!rig.Window->CreateDownload());
    }

    // A file the program's own HTTP download left when it was stopped
    // halfway, fetched in three parts at once: the tool finds its holes
    // and the download it makes fills them, byte for byte.
    void ownPartialFileIsResumedWhole()
    {
        Rig rig({QStringLiteral("HttpProtocol.so")});
        QTemporaryDir site;
        QVERIFY(site.isValid());
        const QByteArray whole = data(1500000);
        {
            QFile file(site.filePath(QStringLiteral("big.bin")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(whole) == whole.size());
        }
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        rig.Scope->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("ThreadsCount"), QStringLiteral("3"));
        rig.Scope->Options->SetSectionStr(QStringLiteral("DownHttp"), QStringLiteral("MinSplitSize"), QStringLiteral("100000"));
        const QString partial = rig.Folder.filePath(QStringLiteral("part.bin"));

        // Slowly, so that it can be stopped with about half of each part.
        TPluginDownload *first = rig.Scope->AddDownload(server.baseUrl(QStringLiteral("http")) + QStringLiteral("/slow/big.bin"),
                                                        QString(), nullptr, {}, nullptr);
        QVERIFY(first);
        first->SetFileName(partial);
        first->SetStatus(dcStart);
        QTRY_VERIFY_WITH_TIMEOUT(first->Received > 600000, 60000);
        first->SetStatus(dcPause);
        QVERIFY(first->Received < whole.size());
        first->Free();
        QCOMPARE(QFileInfo(partial).size(), qint64(whole.size()));

        rig.scan(partial);
        QVERIFY(rig.okEnabled());
        rig.Window->findChild<QLineEdit *>(QStringLiteral("UrlEdit"))
            ->setText(server.baseUrl(QStringLiteral("http")) + QStringLiteral("/files/big.bin"));
        TPluginDownload *again = rig.Window->CreateDownload();
        QVERIFY(again);
        rig.Scope->StartDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(again->Status == dsDone || again->Status == dsFailed, 60000);
        QCOMPARE(again->Status, quint8(dsDone));
        QFile file(partial);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == whole);
    }

    // The file of a paused download of the list: the tool takes the holes
    // from the download's map, a short one too, and leaves alone a run of
    // zeros that is data. The download it makes fetches only those holes,
    // and the paused one leaves the list so that one download fills the file.
    void holesComeFromTheOwnDownloadsMap()
    {
        Rig rig({QStringLiteral("HttpProtocol.so")});
        QTemporaryDir site;
        QVERIFY(site.isValid());
        QByteArray whole = data(600000);
        whole.replace(100000, 20000, zeros(20000));
        {
            QFile file(site.filePath(QStringLiteral("big.bin")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(whole) == whole.size());
        }
        TestServer server;
        QVERIFY(server.start(QStringLiteral("http_server.py"), {site.path()}));
        const QString base = server.baseUrl(QStringLiteral("http"));
        QByteArray partial = whole;
        partial.replace(300000, 4000, zeros(4000));
        partial.replace(550000, 50000, zeros(50000));
        const QString file = rig.write(partial);
        TPluginDownload *paused = rig.Scope->AddDownload(base + QStringLiteral("/files/old.bin"), QString(), nullptr, {}, nullptr);
        QVERIFY(paused);
        paused->LoadState("<Download Size=\"600000\" Status=\"2\" Filename=\"" + file.toUtf8()
                          + "\"><Parts><Part Start=\"300000\" Length=\"4000\" Deleted=\"0\"/>"
                            "<Part Start=\"550000\" Length=\"50000\" Deleted=\"0\"/></Parts></Download>");
        QCOMPARE(paused->Status, quint8(dsPaused));

        rig.scan(file);
        QCOMPARE(rig.parts(), (Parts{{300000, 4000}, {550000, 50000}}));
        QCOMPARE(rig.Window->FileSize(), qint64(600000));
        QVERIFY(rig.okEnabled());
        QVERIFY(rig.Scope.Windows->Messages.isEmpty());
        QCOMPARE(rig.Window->Map()->BlockColor(100000 / 1024 + 5), darkGreen);
        QCOMPARE(rig.Window->Map()->BlockColor(560000 / 1024), red);

        rig.Window->findChild<QLineEdit *>(QStringLiteral("UrlEdit"))->setText(base + QStringLiteral("/files/big.bin"));
        TPluginDownload *again = rig.Window->CreateDownload();
        QVERIFY(again);
        QTRY_VERIFY(!rig.Scope->Plugins->FindDownload(base + QStringLiteral("/files/old.bin")));
        rig.Scope->StartDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(again->Status == dsDone || again->Status == dsFailed, 60000);
        QCOMPARE(again->Status, quint8(dsDone));
        QFile result(file);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QVERIFY(result.readAll() == whole);
        QStringList asked;
        for (const QJsonObject &request : server.serverLog())
            if (request.value(QStringLiteral("path")).toString() == QLatin1String("/files/big.bin"))
                asked.append(request.value(QStringLiteral("range")).toString());
        asked.sort();
        QCOMPARE(asked, (QStringList{QStringLiteral("bytes=300000-303999"), QStringLiteral("bytes=550000-599999")}));
    }

    void beyondFourGigabytes()
    {
        // A 5 GiB file with holes, served from memory: the disk here reads
        // holes far slower than the scan runs.
        Rig rig;
        const qint64 gib = qint64(1) << 30;
        const qint64 size = 5 * gib;
        const qint64 mib = qint64(1) << 20;
        auto device = std::make_unique<SparseDevice>(size, QList<QPair<qint64, QByteArray>>{
                                                               {0, data(mib)}, {3 * gib, data(mib)}, {size - 4096, data(4096)}});
        QSignalSpy done(rig.Window.get(), &TfoResume::scanFinished);
        rig.Window->ScanDevice(std::move(device), size);
        QVERIFY(done.wait(240000));
        const Parts expected{{mib, 3 * gib - mib}, {3 * gib + mib, size - 4096 - 3 * gib - mib}};
        QCOMPARE(rig.parts(), expected);
        QCOMPARE(rig.Window->FileSize(), size);
        QCOMPARE(rig.Window->Map()->Scale(), qint64(8) << 20);
        rig.Window->findChild<QLineEdit *>(QStringLiteral("UrlEdit"))->setText(QStringLiteral("fake://h.test/big.bin"));
        QVERIFY(rig.Window->CreateDownload());
        const QString xml = QString::fromUtf8(rig.Window->StateXml());
        QVERIFY(xml.contains(QStringLiteral("Size=\"%1\"").arg(size)));
        QVERIFY(xml.contains(QStringLiteral("Progress=\"%1\"").arg(2 * mib + 4096)));
        QVERIFY(xml.contains(QStringLiteral("Start=\"%1\" Length=\"%2\"").arg(3 * gib + mib).arg(size - 4096 - 3 * gib - mib)));
    }

    void deviceFailingHalfway()
    {
        // The message is the text of the program's language.
        const QString english = std::exchange(Strings::ResumeNotRead, QStringLiteral("Lecture interrompue : %s"));
        const auto restore = qScopeGuard([&english] { Strings::ResumeNotRead = english; });
        Rig rig;
        QSignalSpy done(rig.Window.get(), &TfoResume::scanFinished);
        const QByteArray content = data(10000) + zeros(50000) + data(10000) + zeros(50000);
        rig.Window->ScanDevice(std::make_unique<FailingDevice>(content, 80000), content.size());
        QVERIFY(done.wait(20000));
        // The part before the error is listed, but the window will not go on.
        QCOMPARE(rig.parts(), (Parts{{10000, 50000}}));
        QVERIFY(!rig.okEnabled());
        QCOMPARE(rig.Scope.Windows->Messages, QStringList(QStringLiteral("Lecture interrompue : device broke")));
    }

    void closingDuringAScan()
    {
        Rig rig;
        const QByteArray content = zeros(64 << 20);
        auto device = std::make_unique<QBuffer>();
        device->setData(content);
        device->open(QIODevice::ReadOnly);
        rig.Window->ScanDevice(std::move(device), content.size());
        QVERIFY(rig.Window->Scanning());
        QVERIFY(!rig.okEnabled());
        rig.Window.reset();
    }

    void emptyAddressKeepsTheWindowOpen()
    {
        Rig rig;
        rig.scan(rig.write(data(100) + zeros(20000)));
        QVERIFY(rig.okEnabled());
        rig.Window->show();
        rig.Window->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        QVERIFY(rig.Window->isVisible());
        QCOMPARE(rig.Window->result(), 0);
        rig.Window->findChild<QLineEdit *>(QStringLiteral("UrlEdit"))->setText(QStringLiteral("fake://h.test/a"));
        rig.Window->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        QVERIFY(!rig.Window->isVisible());
        QCOMPARE(rig.Window->result(), int(QDialog::Accepted));
        if (qEnvironmentVariableIsSet("SIVANO_GRAB")) {
            rig.Window->show();
            rig.Window->grab().save(QStringLiteral("/tmp/resume.png"));
        }
    }
};

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
