#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/instancelock.h"
#include "platform/sharedblock.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

class TestInstanceChannel : public QObject
{
    Q_OBJECT

private slots:
    // Each case gets a fresh runtime folder.
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
    }

    void lockIsExclusiveAndPrivate()
    {
        InstanceLock first(QStringLiteral("TestLock"));
        InstanceLock second(QStringLiteral("TestLock"));
        QCOMPARE(first.tryLock(), InstanceLock::Result::Locked);
        QCOMPARE(second.tryLock(), InstanceLock::Result::Busy);
        first.unlock();
        QCOMPARE(second.tryLock(), InstanceLock::Result::Locked);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(m_runtime->filePath(QStringLiteral("sivano"))).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
    }

    void lockRefusesAForeignLinkAsFolder()
    {
        // A link planted where the private folder belongs is not followed.
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), m_runtime->filePath(QStringLiteral("sivano"))));
        InstanceLock lock(QStringLiteral("TestLock"));
        QCOMPARE(lock.tryLock(), InstanceLock::Result::Failed);
        QVERIFY(QFile::remove(m_runtime->filePath(QStringLiteral("sivano"))));
    }

    void framesAreAnswered()
    {
        InstanceServer server;
        QList<QPair<qint32, qint32>> seen;
        server.setHandler([&](qint32 c, qint32 a) {
            seen.append({c, a});
            return c * 100 + a;
        });
        QVERIFY2(server.listen(QStringLiteral("TestChannel")), qPrintable(server.errorString()));

        // Two frames in one write, the second split across writes.
        QLocalSocket socket;
        socket.connectToServer(instanceSocketPath(QStringLiteral("TestChannel")));
        QVERIFY(socket.waitForConnected(5000));
        QByteArray frames(24, 0);
        qToLittleEndian<qint32>(4, frames.data());
        qToLittleEndian<qint32>(-2, frames.data() + 4);
        qToLittleEndian<qint32>(18, frames.data() + 8);
        qToLittleEndian<qint32>(7, frames.data() + 12);
        socket.write(frames.left(13));
        socket.flush();
        QTRY_COMPARE(seen.size(), 1);
        socket.write(frames.mid(13, 3));
        socket.flush();
        QTRY_COMPARE(seen.size(), 2);
        QTRY_VERIFY(socket.bytesAvailable() >= 8);
        const QByteArray answers = socket.read(8);
        QCOMPARE(qFromLittleEndian<qint32>(answers.constData()), 398);
        QCOMPARE(qFromLittleEndian<qint32>(answers.constData() + 4), 1807);
    }

    // A command that opens a dialog runs a nested event loop; meanwhile the
    // sender may hang up (its socket is deleted in that loop) or send more
    // frames, which are answered after it, in order.
    void commandWithNestedLoop()
    {
        InstanceServer server;
        QList<qint32> seen;
        server.setHandler([&](qint32 c, qint32) {
            seen.append(c);
            if (c == 14) {
                QEventLoop dialog;
                QTimer::singleShot(300, &dialog, &QEventLoop::quit);
                dialog.exec();
            }
            return c + 1000;
        });
        QVERIFY2(server.listen(QStringLiteral("TestChannel")), qPrintable(server.errorString()));
        const QString path = instanceSocketPath(QStringLiteral("TestChannel"));

        auto frame = [](qint32 command) {
            QByteArray bytes(8, 0);
            qToLittleEndian<qint32>(command, bytes.data());
            return bytes;
        };
        {
            // The sender writes its frame and hangs up before the server has
            // even read it: the hang-up is seen while the dialog runs.
            QLocalSocket sender;
            sender.connectToServer(path);
            QVERIFY(sender.waitForConnected(5000));
            sender.write(frame(14));
            QVERIFY(sender.waitForBytesWritten(5000));
        }
        QTRY_COMPARE(seen.size(), 1);
        QTest::qWait(100);

        QLocalSocket socket;
        socket.connectToServer(path);
        QVERIFY(socket.waitForConnected(5000));
        socket.write(frame(14));
        socket.flush();
        QTRY_COMPARE(seen.size(), 2);
        socket.write(frame(4));
        socket.flush();
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() >= 8, 5000);
        const QByteArray answers = socket.read(8);
        QCOMPARE(qFromLittleEndian<qint32>(answers.constData()), 1014);
        QCOMPARE(qFromLittleEndian<qint32>(answers.constData() + 4), 1004);
        QCOMPARE(seen, (QList<qint32>{14, 14, 4}));
    }

    void clientWithoutServerFails()
    {
        qint32 answer = 5;
        QVERIFY(!InstanceClient::send(QStringLiteral("NobodyHere"), 1, 0, &answer, 500));
        QCOMPARE(answer, 5);
    }

    void shortTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("short") << QStringLiteral("/home/u/a.spf") << 13;
        QTest::newRow("exactly 255") << QString(255, QLatin1Char('a')) << 255;
        QTest::newRow("ascii cut") << QString(300, QLatin1Char('a')) << 255;
        // 127 two-byte characters fill 254 bytes; the next one no longer fits.
        QTest::newRow("no split character") << QString(200, QChar(0xE9)) << 254;
    }
    void shortTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        char field[ShortText::FieldSize];
        std::memset(field, 'x', sizeof field);
        ShortText::write(field, text);
        QCOMPARE(int(uchar(field[0])), bytes);
        const QString back = ShortText::read(field);
        QCOMPARE(back.toUtf8().size(), bytes);
        QVERIFY(text.startsWith(back));
    }

    void sharedBlockIsPrivate()
    {
        const QString name = QStringLiteral("SIVANO_TEST_%1_").arg(::getpid());
        SharedBlock owner(name, ExchangeBlock::Size);
        QVERIFY2(owner.attach(SharedBlock::Mode::CreateOrOpen), qPrintable(owner.errorString()));
        QVERIFY(owner.createdHere());
        struct stat st;
        const int fd = ::shm_open(owner.systemName().constData(), O_RDONLY, 0);
        QVERIFY(fd >= 0);
        QVERIFY(::fstat(fd, &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(qint64(st.st_size), ExchangeBlock::Size);

        // Our own block left behind is taken over.
        SharedBlock again(name, ExchangeBlock::Size);
        QVERIFY(again.attach(SharedBlock::Mode::CreateOrOpen));
        QVERIFY(!again.createdHere());
        std::memcpy(owner.data() + 10, "hi", 2);
        QCOMPARE(QByteArray(again.data() + 10, 2), QByteArray("hi"));
        again.detach();

        // Readable by others or too small for the layout: refused.
        QVERIFY(::fchmod(fd, 0644) == 0);
        QVERIFY(!again.attach(SharedBlock::Mode::OpenExisting));
        QVERIFY(::fchmod(fd, 0600) == 0);
        SharedBlock bigger(name, ExchangeBlock::Size + 1);
        QVERIFY(!bigger.attach(SharedBlock::Mode::OpenExisting));
        ::close(fd);
        owner.unlink();
        QVERIFY(!again.attach(SharedBlock::Mode::OpenExisting));
    }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
