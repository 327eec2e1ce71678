#include "base/brokenfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// A damaged file of ours is kept beside itself under a name nothing else
// has, as a copy or moved away, before the program writes over it.
class TestBrokenFile : public QObject
{
    Q_OBJECT

private slots:
    void keptBeside()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.xml"));
        QVERIFY(put(file, "first"));
        // A copy: the file stays where it is.
        QCOMPARE(BrokenFile::keep(file), file + QStringLiteral(".broken"));
        QCOMPARE(contents(file + QStringLiteral(".broken")), QByteArray("first"));
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(QFileInfo(file + QStringLiteral(".broken")).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // The next one never replaces the first, nor a dangling link.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), file + QStringLiteral(".broken-2")));
        QVERIFY(put(file, "second"));
        QCOMPARE(BrokenFile::keep(file, true), file + QStringLiteral(".broken-3"));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(contents(file + QStringLiteral(".broken-3")), QByteArray("second"));
        QCOMPARE(contents(file + QStringLiteral(".broken")), QByteArray("first"));
        // Nothing to keep: no name, and the reason.
        QString error;
        QVERIFY(BrokenFile::keep(file, false, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBrokenFile)
#include "tst_brokenfile.moc"
