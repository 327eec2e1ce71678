#include "platform/exchangeblock.h"
#include "platform/exchangeprefix.h"
#include "platform/instancechannel.h"
#include "platform/instancelock.h"
#include "platform/sharedblock.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes a block under systemName that is not ours, as far as this user can
// arrange it: owned by "nobody" when the tests run as root, open to others
// otherwise.
bool plantForeignBlock(const QByteArray &systemName, qint64 size)
{
    const int fd = ::shm_open(systemName.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, size) == 0;
    ok = ok && (::geteuid() == 0 ? ::fchown(fd, 65534, 65534) == 0 : ::fchmod(fd, 0644) == 0);
    ::close(fd);
    return ok;
}

QString foreignReason()
{
    return ::geteuid() == 0 ? QStringLiteral("belongs to another user") : QStringLiteral("is open to other users");
}

bool blockExists(const QByteArray &systemName)
{
    return QFileInfo::exists(QStringLiteral("/dev/shm") + QString::fromUtf8(systemName));
}

QByteArray fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions)
{
    QFile::remove(path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.setPermissions(permissions);
}

// How a case spoils the published file.
enum PublishedFault { Untouched = -1, BadText, OpenToOthers, Link };

// Removes the blocks a case made, however it ends.
struct BlockNames
{
    QList<QByteArray> names;
    ~BlockNames()
    {
        for (const QByteArray &name : names)
            ::shm_unlink(name.constData());
    }
};

} // namespace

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

    // Another user took the plain name first: the creating side makes a
    // name with a random part, publishes it in the private runtime folder,
    // and the opening side follows it. The other user's block is left alone.
    void sharedBlockNameHeldByAnother()
    {
        const QString name = QStringLiteral("SIVANO_TEST_%1_HELD_").arg(::getpid());
        const QByteArray plain = '/' + name.toUtf8() + QByteArray::number(qulonglong(::geteuid()));
        BlockNames cleanup;
        cleanup.names << plain;
        QVERIFY(plantForeignBlock(plain, ExchangeBlock::Size));

        auto owner = std::make_unique<SharedBlock>(name, ExchangeBlock::Size);
        QVERIFY2(owner->attach(SharedBlock::Mode::CreateOrOpen), qPrintable(owner->errorString()));
        const QByteArray used = owner->systemName();
        cleanup.names << used;
        QVERIFY(owner->createdHere());
        QVERIFY(owner->nameTaken());
        QVERIFY2(QRegularExpression(QStringLiteral("^%1-[0-9a-f]{16}$").arg(QString::fromUtf8(plain)))
                     .match(QString::fromUtf8(used)).hasMatch(),
                 used.constData());
        const QString published = m_runtime->filePath(QStringLiteral("sivano/") + name + QStringLiteral(".block"));
        QCOMPARE(SharedBlock::publishedFile(name), published);
        QCOMPARE(owner->notice(), QStringLiteral("shared block %1 %2; using %3, published in %4")
                                      .arg(QString::fromUtf8(plain), foreignReason(), QString::fromUtf8(used), published));
        QCOMPARE(fileText(published), used + '\n');
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(published).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QVERIFY(::stat(("/dev/shm" + used).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        // The opening side, read-write and read-only, follows the published name.
        SharedBlock reader(name, ExchangeBlock::Size);
        QVERIFY2(reader.attach(SharedBlock::Mode::OpenExisting), qPrintable(reader.errorString()));
        QCOMPARE(reader.systemName(), used);
        QVERIFY(reader.notice().contains(QString::fromUtf8(used)));
        std::memcpy(reader.data() + 20, "hand", 4);
        QCOMPARE(QByteArray(owner->data() + 20, 4), QByteArray("hand"));
        SharedBlock viewer(name, 4096);
        QVERIFY(viewer.attach(SharedBlock::Mode::ReadOnly));
        QCOMPARE(QByteArray(viewer.data() + 20, 4), QByteArray("hand"));
        viewer.detach();
        reader.detach();

        // A new run while the name is still held takes over its own block,
        // with what was left in it.
        owner->detach();
        owner = std::make_unique<SharedBlock>(name, ExchangeBlock::Size);
        QVERIFY(owner->attach(SharedBlock::Mode::CreateOrOpen));
        QCOMPARE(owner->systemName(), used);
        QVERIFY(!owner->createdHere());
        QCOMPARE(QByteArray(owner->data() + 20, 4), QByteArray("hand"));

        // Going away takes the published name with the block; the other
        // user's block stays.
        owner->unlink();
        owner->detach();
        QVERIFY(!QFileInfo::exists(published));
        QVERIFY(!blockExists(used));
        QVERIFY(blockExists(plain));
        QVERIFY(!reader.attach(SharedBlock::Mode::OpenExisting));
        QVERIFY(reader.nameTaken());

        // Once the name is free again, the plain name is used and a name
        // published by a run that did not end well goes with its block.
        QVERIFY(owner->attach(SharedBlock::Mode::CreateOrOpen));
        const QByteArray stale = owner->systemName();
        cleanup.names << stale;
        owner->detach();
        QVERIFY(::shm_unlink(plain.constData()) == 0);
        SharedBlock again(name, ExchangeBlock::Size);
        QVERIFY(again.attach(SharedBlock::Mode::CreateOrOpen));
        QCOMPARE(again.systemName(), plain);
        QVERIFY(again.notice().isEmpty());
        QVERIFY(!QFileInfo::exists(published));
        QVERIFY(!blockExists(stale));
        again.unlink();
    }

    // The published file is checked before it is followed: only a private
    // regular file of ours naming this block with a random part counts.
    void publishedNameIsChecked_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("untouched") << QByteArray() << int(Untouched);
        QTest::newRow("other block") << QByteArray("/SIVANO_OTHER0-0123456789abcdef\n") << int(BadText);
        QTest::newRow("plain name") << QByteArray("@\n") << int(BadText);
        QTest::newRow("path in it") << QByteArray("@-0123456789/../x\n") << int(BadText);
        QTest::newRow("short random part") << QByteArray("@-0123456789abcde\n") << int(BadText);
        QTest::newRow("upper case") << QByteArray("@-0123456789ABCDEF\n") << int(BadText);
        QTest::newRow("open to others") << QByteArray() << int(OpenToOthers);
        QTest::newRow("link") << QByteArray() << int(Link);
    }
    void publishedNameIsChecked()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        const QString name = QStringLiteral("SIVANO_TEST_%1_PUB_").arg(::getpid());
        const QByteArray plain = '/' + name.toUtf8() + QByteArray::number(qulonglong(::geteuid()));
        BlockNames cleanup;
        cleanup.names << plain;
        QVERIFY(plantForeignBlock(plain, ExchangeBlock::Size));
        SharedBlock owner(name, ExchangeBlock::Size);
        QVERIFY(owner.attach(SharedBlock::Mode::CreateOrOpen));
        cleanup.names << owner.systemName();
        const QString published = SharedBlock::publishedFile(name);
        const QByteArray good = fileText(published);
        text.replace('@', plain);
        const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner;
        QTemporaryDir elsewhere;
        if (kind == BadText) {
            QVERIFY(writeFile(published, text, mine));
        } else if (kind == OpenToOthers) {
            QVERIFY(writeFile(published, good, mine | QFile::ReadOther | QFile::WriteOther));
        } else if (kind == Link) {
            const QString target = elsewhere.filePath(QStringLiteral("name"));
            QVERIFY(writeFile(target, good, mine));
            QVERIFY(QFile::remove(published));
            QVERIFY(QFile::link(target, published));
        }
        SharedBlock reader(name, ExchangeBlock::Size);
        if (kind == Untouched) {
            QVERIFY(reader.attach(SharedBlock::Mode::OpenExisting));
            QCOMPARE(reader.systemName(), owner.systemName());
            return;
        }
        // Not followed: the plain name is tried, and that is not ours.
        QVERIFY(!reader.attach(SharedBlock::Mode::OpenExisting));
        QCOMPARE(reader.systemName(), plain);
        QVERIFY(reader.nameTaken());
        QVERIFY(reader.notice().isEmpty());
    }

    // For a block another process makes, a held name is replaced by a
    // published one before that process comes.
    void reservedNameForABlockMadeElsewhere()
    {
        const QString name = QStringLiteral("SIVANO_TEST_%1_MAP_").arg(::getpid());
        const QByteArray plain = '/' + name.toUtf8() + QByteArray::number(qulonglong(::geteuid()));
        BlockNames cleanup;
        cleanup.names << plain;
        SharedBlock reserved(name, 64);
        QVERIFY(!reserved.reserveName());
        QVERIFY(plantForeignBlock(plain, 64));
        QVERIFY(reserved.reserveName());
        const QByteArray used = fileText(SharedBlock::publishedFile(name)).trimmed();
        cleanup.names << used;
        QVERIFY(used.startsWith(plain + '-'));
        QVERIFY(reserved.notice().contains(QString::fromUtf8(used)));
        // Nothing is made under it until the other side comes.
        QVERIFY(!blockExists(used));
        const int fd = ::shm_open(used.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, 10) == 0 && ::write(fd, "text", 4) == 4);
        ::close(fd);
        SharedBlock viewer(name, 64);
        QVERIFY(viewer.attach(SharedBlock::Mode::ReadOnly));
        QCOMPARE(viewer.size(), qint64(10));
        QCOMPARE(QByteArray(viewer.data(), 4), QByteArray("text"));
        viewer.detach();
        // Reserved again, the same name; with the plain name free, withdrawn.
        QVERIFY(reserved.reserveName());
        QCOMPARE(fileText(SharedBlock::publishedFile(name)).trimmed(), used);
        QVERIFY(::shm_unlink(plain.constData()) == 0);
        QVERIFY(!reserved.reserveName());
        QVERIFY(!QFileInfo::exists(SharedBlock::publishedFile(name)));
    }

    // Copies started with different prefixes share no name: each makes its
    // own block, holds its own lock and listens on its own channel, and the
    // plain names stay free for the user's own copy.
    void prefixKeepsCopiesApart()
    {
        const auto unset = qScopeGuard([] { qunsetenv(ExchangePrefix::Variable); });
        const QString name = QStringLiteral("SIVANO_TEST_%1_COPY_").arg(::getpid());
        const QByteArray uid = QByteArray::number(qulonglong(::geteuid()));
        BlockNames cleanup;
        cleanup.names << "/copyA-" + name.toUtf8() + uid << "/copyB-" + name.toUtf8() + uid;

        qputenv(ExchangePrefix::Variable, "copyA-");
        SharedBlock first(name, 64);
        QVERIFY2(first.attach(SharedBlock::Mode::CreateOrOpen), qPrintable(first.errorString()));
        QCOMPARE(first.systemName(), cleanup.names.at(0));
        InstanceLock firstLock(QStringLiteral("TestLock"));
        QCOMPARE(firstLock.tryLock(), InstanceLock::Result::Locked);
        InstanceServer firstServer;
        QVERIFY2(firstServer.listen(QStringLiteral("TestChannel")), qPrintable(firstServer.errorString()));
        const QString firstSocket = instanceSocketPath(QStringLiteral("TestChannel"));
        QCOMPARE(QFileInfo(firstSocket).fileName(), QStringLiteral("copyA-TestChannel"));

        qputenv(ExchangePrefix::Variable, "copyB-");
        SharedBlock second(name, 64);
        QVERIFY(!second.attach(SharedBlock::Mode::OpenExisting));
        QVERIFY2(second.attach(SharedBlock::Mode::CreateOrOpen), qPrintable(second.errorString()));
        QVERIFY(second.createdHere());
        QCOMPARE(second.systemName(), cleanup.names.at(1));
        InstanceLock secondLock(QStringLiteral("TestLock"));
        QCOMPARE(secondLock.tryLock(), InstanceLock::Result::Locked);
        QVERIFY(instanceSocketPath(QStringLiteral("TestChannel")) != firstSocket);
        QVERIFY(!InstanceClient::send(QStringLiteral("TestChannel"), 0, 0, nullptr, 500));

        // Without a prefix: none of the copies' names.
        qunsetenv(ExchangePrefix::Variable);
        SharedBlock plain(name, 64);
        QVERIFY(!plain.attach(SharedBlock::Mode::OpenExisting));
        InstanceLock plainLock(QStringLiteral("TestLock"));
        QCOMPARE(plainLock.tryLock(), InstanceLock::Result::Locked);
        QVERIFY(!QFileInfo::exists(instanceSocketPath(QStringLiteral("TestChannel"))));
        first.unlink();
        second.unlink();
    }

    // The prefix becomes part of shared-memory and file names: anything but
    // a short run of letters, digits, "-" and "_" is not used.
    void prefixIsChecked_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("none") << QByteArray() << true;
        QTest::newRow("plain") << QByteArray("t4711-2_") << true;
        QTest::newRow("longest") << QByteArray(ExchangePrefix::MaxLength, 'a') << true;
        QTest::newRow("too long") << QByteArray(ExchangePrefix::MaxLength + 1, 'a') << false;
        QTest::newRow("slash") << QByteArray("a/b") << false;
        QTest::newRow("parent") << QByteArray("..") << false;
        QTest::newRow("space") << QByteArray("a b") << false;
        QTest::newRow("not ascii") << QByteArray("\xc3\xa9") << false;
    }
    void prefixIsChecked()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        const auto unset = qScopeGuard([] { qunsetenv(ExchangePrefix::Variable); });
        qputenv(ExchangePrefix::Variable, value);
        QCOMPARE(ExchangePrefix::isValid(QString::fromUtf8(value)), valid);
        QCOMPARE(ExchangePrefix::current(), valid ? QString::fromUtf8(value) : QString());
        const QString socket = QFileInfo(instanceSocketPath(QStringLiteral("Sivano"))).fileName();
        QCOMPARE(socket, valid ? QString::fromUtf8(value) + QStringLiteral("Sivano") : QStringLiteral("Sivano"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
