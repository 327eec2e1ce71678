/*
 * Tests the file and system helpers in TSUtils against data files, temporary folders and a
 * temporary XDG data folder. They cover reading length-prefixed group records from a stream,
 * cleaning single path names, and joining names under a folder without leaving it through "..",
 * separators or links. Further tests cover choosing and creating the spool folder, checking free
 * disk space, registering a file extension for the desktop, version strings and splitting a bitmap
 * strip into icons. LinkedFolder builds one shared layout of links that the safeChildPath and
 * safeDescendantPath tests both use, and ScopedEnv keeps XDG_DATA_HOME pointed at a scratch folder
 * for one test at a time.
 */
#include "base/utils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include "testpaths.h"

namespace {

// The record that TSUtils::ReadStreamString fills, one per call, in the group tests.
struct Group
{
    QString Name;
    qint32 Posts = 0;
};

// Resolves a name against the tests' base/data folder, which is fixed when the build compiles
// SIVANO_TESTS_DIR in.
QString dataFile(const QString &name)
{
    return QStringLiteral(SIVANO_TESTS_DIR "/base/data/") + name;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened reads as an empty array, so a missing file fails the comparison
    // instead of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points an XDG folder variable at a temporary folder while it lives.
class ScopedEnv
{
public:
    // The earlier value and whether the variable was set are saved before overwriting it, so that
    // a variable that was unset before is unset again afterwards and not left set to an empty
    // value.
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_previous(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(m_name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    // Not copied: the pointer must outlive the object, as the string literals passed by the tests
    // do.
    const char *m_name;
    QByteArray m_previous;
    bool m_had;
};

// A folder with a subfolder and links: "escape" and "sub/out" lead out of
// it, "inner" to its subfolder, "dangling" nowhere.
struct LinkedFolder
{
    QTemporaryDir outside;
    QTemporaryDir dir;
    QString root;

    bool make()
    {
        // The canonical path is kept because the helpers under test are expected to return
        // resolved paths, and the temporary path may itself pass through links.
        root = QFileInfo(dir.path()).canonicalFilePath();
        // Order matters: "sub" must exist before the "sub/out" link is made inside it. Each link
        // target is absolute, so "inner" resolves to the subfolder wherever it is read from.
        return outside.isValid() && dir.isValid() && QDir(root).mkdir(QStringLiteral("sub"))
               && QFile::link(outside.path(), root + QStringLiteral("/escape"))
               && QFile::link(outside.path(), root + QStringLiteral("/sub/out"))
               && QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/inner"))
               && QFile::link(QStringLiteral("/nonexistent/target"), root + QStringLiteral("/dangling"));
    }
};

} // namespace

class TestUtilsFiles : public QObject
{
    Q_OBJECT

private slots:
    void groupList_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint32>>("posts");
        // The values include the largest qint32 and a negative count, so the whole 32-bit range is
        // expected to come back unchanged.
        QTest::newRow("whole") << "groups-three.dat"
                               << QStringList{"comp.lang.c", "alt.binaries.pictures", "de.test"}
                               << QList<qint32>{12, 2147483647, -1};
        // Each damaged file is expected to yield the records before the damage and then stop, with
        // no partial record added.
        QTest::newRow("ends inside a name") << "groups-truncated.dat" << QStringList{"a.b", "c.d"} << QList<qint32>{5, 7};
        QTest::newRow("ends inside a header") << "groups-short-header.dat" << QStringList{"x.y"} << QList<qint32>{1};
        QTest::newRow("empty") << "groups-empty.dat" << QStringList() << QList<qint32>();
        QTest::newRow("length beyond the file") << "groups-huge-length.dat" << QStringList{"x.y"} << QList<qint32>{1};
        // A zero length is expected to end the list even if more bytes follow.
        QTest::newRow("zero length stops") << "groups-zero-length.dat" << QStringList{"x.y"} << QList<qint32>{1};
    }
    void groupList()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QFETCH(QList<qint32>, posts);
        QFile stream(dataFile(file));
        QVERIFY(stream.open(QIODevice::ReadOnly));
        QStringList gotNames;
        QList<qint32> gotPosts;
        Group group;
        // Reads until ReadStreamString returns false, so every row also checks that the read after
        // the last good record fails instead of looping or throwing.
        while (TSUtils::ReadStreamString(stream, group)) {
            gotNames << group.Name;
            gotPosts << group.Posts;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotPosts, posts);
        // A failed read leaves the record as the last whole one filled it.
        if (!names.isEmpty())
            QCOMPARE(group.Name, names.last());
    }

    // Two records in one buffer, one spelling the name in UTF-8 and one in another single-byte
    // encoding, are both expected to yield the same QString, and a third read at the end of the
    // buffer fails.
    void groupNameEncoding()
    {
        // The explicit size of 17 is needed because the data holds NUL bytes that would end a
        // plain C string early.
        QByteArray data("\x02\x00\x00\x00\x03\x00" "d\xc3\xa9" "\x01\x00\x00\x00\x02\x00" "d\xe9", 17);
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        Group group;
        QVERIFY(TSUtils::ReadStreamString(buffer, group));
        QCOMPARE(group.Name, QStringLiteral("dé"));
        QVERIFY(TSUtils::ReadStreamString(buffer, group));
        QCOMPARE(group.Name, QStringLiteral("dé"));
        QVERIFY(!TSUtils::ReadStreamString(buffer, group));
    }

    void safePathComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "a b.zip" << "a b.zip";
        // Names that would point at the folder itself or its parent, and the empty name, are
        // expected to become empty so callers can refuse them.
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("empty") << "" << "";
        // Worked example: every "/" becomes "_", so the dots stay but no longer form a path step:
        // "../../etc/passwd" gives ".._.._etc_passwd".
        QTest::newRow("traversal") << "../../etc/passwd" << ".._.._etc_passwd";
        QTest::newRow("absolute") << "/etc/passwd" << "_etc_passwd";
        QTest::newRow("backslash") << "..\\x" << ".._x";
        QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << "a_b";
        // Newline, tab and DEL (0x7f) are each replaced by one underscore.
        QTest::newRow("control") << "x\ny\tz\x7f" << "x_y_z_";
        // Only exactly "." and ".." are refused; three dots and a leading dot are ordinary names.
        QTest::newRow("dots only are a name") << "..." << "...";
        QTest::newRow("hidden name") << ".profile" << ".profile";
    }
    void safePathComponent()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(TSUtils::safePathComponent(name), expected);
    }

    void safePathComponentLength()
    {
        // 300 'a' characters plus ".zip" is 304 bytes, which must come down to exactly 255 with
        // the ".zip" ending kept.
        const QString longName = QString(300, QLatin1Char('a')) + QStringLiteral(".zip");
        const QString cut = TSUtils::safePathComponent(longName);
        QCOMPARE(cut.toUtf8().size(), 255);
        QVERIFY(cut.endsWith(QStringLiteral(".zip")));

        // Multi-byte characters are never split.
        const QString wide = QString(200, QChar(0x00E9)) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(10);
        // 200 two-byte characters give 400 bytes and the ten four-byte sequences another 40. The
        // result must be a prefix of the input and survive a UTF-8 round trip, which a cut through
        // the middle of a character or surrogate pair would break.
        const QString wideCut = TSUtils::safePathComponent(wide);
        QVERIFY(wideCut.toUtf8().size() <= 255);
        QCOMPARE(QString::fromUtf8(wideCut.toUtf8()), wideCut);
        QVERIFY(wide.startsWith(wideCut));

        // 255 bytes exactly stay as they are, one more is cut, whatever
        // the width of the characters.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(63);
        // Each name is exactly 255 UTF-8 bytes: 63 four-byte sequences plus 3 ASCII letters (252 +
        // 3), 85 three-byte euro signs, and 127 two-byte characters plus one ASCII letter (254 +
        // 1).
        for (const QString &name : {emoji + QStringLiteral("abc"), QString(85, QChar(0x20AC)),
                                    QString(127, QChar(0x00E9)) + QLatin1Char('x')})
            QCOMPARE(TSUtils::safePathComponent(name), name);
        // One byte more than each of the names above is 256 bytes, so each must be shortened.
        for (const QString &name : {emoji + QStringLiteral("abcd"), QString(86, QChar(0x20AC)),
                                    QString(128, QChar(0x00E9))})
            QVERIFY(TSUtils::safePathComponent(name).toUtf8().size() < name.toUtf8().size());
    }

    void safeChildPath()
    {
        LinkedFolder folder;
        QVERIFY(folder.make());
        const QTemporaryDir &dir = folder.dir;
        const QString &root = folder.root;

        // The folder is given by its temporary path, but the result uses the canonical root.
        QCOMPARE(TSUtils::safeChildPath(dir.path(), QStringLiteral("a.zip")), root + QStringLiteral("/a.zip"));
        // An unsafe name is cleaned as safePathComponent does instead of being refused.
        QCOMPARE(TSUtils::safeChildPath(dir.path(), QStringLiteral("../a.zip")), root + QStringLiteral("/.._a.zip"));
        QCOMPARE(TSUtils::safeChildPath(dir.path(), QStringLiteral("sub")), root + QStringLiteral("/sub"));
        // A link that stays inside the folder is allowed, and the result keeps the link's own name
        // instead of its resolved target.
        QCOMPARE(TSUtils::safeChildPath(dir.path(), QStringLiteral("inner")), root + QStringLiteral("/inner"));
        QVERIFY(TSUtils::safeChildPath(dir.path(), QStringLiteral("..")).isEmpty());
        // Links that resolve outside the folder, or to nothing at all, make the whole result
        // empty, as does a name that cleans to empty or an empty folder.
        QVERIFY(TSUtils::safeChildPath(dir.path(), QStringLiteral("escape")).isEmpty());
        QVERIFY(TSUtils::safeChildPath(dir.path(), QStringLiteral("dangling")).isEmpty());
        QVERIFY(TSUtils::safeChildPath(QString(), QStringLiteral("a")).isEmpty());
        // The folder itself may be named through a link or with "..".
        QCOMPARE(TSUtils::safeChildPath(root + QStringLiteral("/inner"), QStringLiteral("b")), root + QStringLiteral("/sub/b"));
        QCOMPARE(TSUtils::safeChildPath(root + QStringLiteral("/sub/../sub"), QStringLiteral("b")), root + QStringLiteral("/sub/b"));
        // A folder not made yet.
        QCOMPARE(TSUtils::safeChildPath(root + QStringLiteral("/new/./x"), QStringLiteral("b")), root + QStringLiteral("/new/x/b"));
    }

    // A link at any level below the folder is followed, so a chain of names
    // leaves the folder no more than one name does.
    void safeDescendantPath_data()
    {
        QTest::addColumn<QStringList>("names");
        // Rows are given relative to the canonical root so they stay independent of where the
        // temporary folder is made.
        QTest::addColumn<QString>("expected");  // below the folder; "-" refused
        QTest::newRow("new folders") << QStringList{"h.org", "dir", "a.html"} << "h.org/dir/a.html";
        QTest::newRow("existing folder") << QStringList{"sub", "a.html"} << "sub/a.html";
        // Each name is cleaned on its own, so "a/b" becomes one name "a_b" and creates no extra
        // level.
        QTest::newRow("separators and dots made safe") << QStringList{"h.org", "../x", "a/b"} << "h.org/.._x/a_b";
        QTest::newRow("link inside") << QStringList{"inner", "deep", "a.html"} << "inner/deep/a.html";
        QTest::newRow("link leaving, first level") << QStringList{"escape", "a.html"} << "-";
        QTest::newRow("link leaving, lower level") << QStringList{"sub", "out", "a.html"} << "-";
        // The last name is also checked, so a link out of the folder is refused even when nothing
        // is joined after it.
        QTest::newRow("link leaving, last name") << QStringList{"sub", "out"} << "-";
        QTest::newRow("dangling link") << QStringList{"dangling", "a.html"} << "-";
        QTest::newRow("refused name") << QStringList{"h.org", "..", "a.html"} << "-";
        // An empty list is refused, even though no step of the chain fails.
        QTest::newRow("no names") << QStringList{} << "-";
    }
    void safeDescendantPath()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        LinkedFolder folder;
        QVERIFY(folder.make());
        const QTemporaryDir &dir = folder.dir;
        const QString &root = folder.root;
        const QString result = TSUtils::safeDescendantPath(dir.path(), names);
        // "-" marks a refused row; the failing result is printed to help diagnose an unexpected
        // success.
        if (expected == QLatin1String("-"))
            QVERIFY2(result.isEmpty(), qPrintable(result));
        else
            QCOMPARE(result, root + QLatin1Char('/') + expected);
        // Each answer agrees with the one-name-at-a-time form.
        QString stepwise = dir.path();
        // Rebuilds the path one name at a time with safeChildPath, passing an empty path on once a
        // step has failed.
        for (const QString &name : std::as_const(names))
            stepwise = stepwise.isEmpty() ? QString() : TSUtils::safeChildPath(stepwise, name);
        // Both forms must refuse the same cases; the no-names case is added because the stepwise
        // loop never runs and leaves the folder path in place.
        QCOMPARE(result.isEmpty(), names.isEmpty() || stepwise.isEmpty());
    }

    void spoolDir()
    {
        QTemporaryDir dir;
        const QString program = dir.path();
        // With no configured folder, a "Spool" folder under the program folder is named with a
        // trailing slash and created.
        QCOMPARE(TSUtils::GetSpoolDir(QString(), program), program + QStringLiteral("/Spool/"));
        QVERIFY(QFileInfo(program + QStringLiteral("/Spool")).isDir());
        // A trailing slash on the program folder must not give a doubled separator.
        QCOMPARE(TSUtils::GetSpoolDir(QString(), program + QLatin1Char('/')), program + QStringLiteral("/Spool/"));
        const QString configured = program + QStringLiteral("/news/spool");
        // A configured folder is used as given, created with any missing parents, and named with
        // one trailing slash whether or not it already ends in one.
        QCOMPARE(TSUtils::GetSpoolDir(configured, program), configured + QLatin1Char('/'));
        QVERIFY(QFileInfo(configured).isDir());
        QCOMPARE(TSUtils::GetSpoolDir(configured + QLatin1Char('/'), program), configured + QLatin1Char('/'));
        // A folder that cannot be made is still named.
        QFile blocker(program + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(TSUtils::GetSpoolDir(blocker.fileName() + QStringLiteral("/x"), program), blocker.fileName() + QStringLiteral("/x/"));
    }

    void diskSpace()
    {
        QTemporaryDir dir;
        int calls = 0;
        // Every call here is expected to succeed silently, so the counter must stay at zero.
        const auto count = [&calls] { ++calls; };
        QVERIFY(TSUtils::CheckDiskSpace(QString(), count));
        // An empty path and a folder that does not exist yet are both expected to pass rather than
        // fail.
        QVERIFY(TSUtils::CheckDiskSpace(dir.path() + QStringLiteral("/not/made/yet"), count));
        // The build machine's temporary folder has more than 10 MiB free.
        QVERIFY(TSUtils::CheckDiskSpace(dir.path(), count));
        QCOMPARE(calls, 0);
    }

    void registerExtension()
    {
        QTemporaryDir data;
        // All writes go to a scratch XDG data folder, restored when the test ends, so the user's
        // own desktop files are never touched.
        ScopedEnv dataHome("XDG_DATA_HOME", data.path());
        // The installed menu entry has the name the type's id gives.
        const QString menuEntry = data.filePath(QStringLiteral("applications/sivano.desktop"));
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("applications"))));
        // A copy of the installed menu entry is put in place first, so the test can check below
        // that registering leaves it byte for byte unchanged.
        QVERIFY(QFile::copy(QStringLiteral(SIVANO_SOURCE_DIR "/resources/desktop/sivano.desktop"), menuEntry));
        const QByteArray menuText = readAll(menuEntry);
        // The path holds a space, double quotes and a percent sign to exercise quoting in the Exec
        // line.
        const QString program = QStringLiteral("/opt/my \"apps\"/100%/sivano");
        TSUtils::RegisterExtension(QStringLiteral("sivano"), QStringLiteral("Sivano"), program, QStringLiteral("spf"));

        // The type is the one an install puts in share/mime/packages, to the
        // byte: a start of the installed program leaves that file alone.
        const QByteArray mime = readAll(data.filePath(QStringLiteral("mime/packages/sivano.xml")));
        // The MIME type file written must match the packaged file exactly.
        QCOMPARE(mime, readAll(QStringLiteral(SIVANO_SOURCE_DIR "/resources/desktop/sivano.xml")));
        const QString entry = data.filePath(QStringLiteral("applications/sivano-project.desktop"));
        const QString desktop = QString::fromUtf8(readAll(entry));
        QVERIFY(desktop.startsWith(QStringLiteral("[Desktop Entry]\n")));
        // Worked example: the path is wrapped in quotes, each quote inside it appears as two
        // backslashes and a quote, "%" is doubled to "%%", and " %f" follows.
        QVERIFY(desktop.contains(QStringLiteral("\nExec=\"/opt/my \\\\\"apps\\\\\"/100%%/sivano\" %f\n")));
        QVERIFY(desktop.contains(QStringLiteral("\nIcon=sivano\n")));
        QVERIFY(desktop.contains(QStringLiteral("\nMimeType=application/x-sivano;\n")));
        // The separate "-project" entry is hidden from menus, so it cannot be confused with the
        // program's own menu entry.
        QVERIFY(desktop.contains(QStringLiteral("\nNoDisplay=true\n")));
        QCOMPARE(readAll(menuEntry), menuText);

        // The desktop's caches are refreshed with the tools that are present.
        if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QVERIFY(readAll(data.filePath(QStringLiteral("mime/globs2"))).contains("application/x-sivano:*.spf"));
        if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty()) {
            const QByteArray cache = readAll(data.filePath(QStringLiteral("applications/mimeinfo.cache")));
            QVERIFY2(cache.contains("application/x-sivano=") && cache.contains("sivano-project.desktop;"), cache);
        }

        // A second registration with the same values leaves the files alone.
        const QDateTime written = QFileInfo(entry).lastModified();
        // Removing globs2 first means the check below fails if the second call runs the MIME cache
        // update again, since where that tool is present it would write the file again.
        QFile::remove(data.filePath(QStringLiteral("mime/globs2")));
        TSUtils::RegisterExtension(QStringLiteral("sivano"), QStringLiteral("Sivano"), program, QStringLiteral("spf"));
        QCOMPARE(QFileInfo(entry).lastModified(), written);
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("mime/globs2"))));
    }

    void registerExtensionRefusesBrokenValues_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("extension");
        // Each row carries one unusable value: a line break would start a new key in the desktop
        // entry, "*" or "/" would not be a plain extension, and an empty type name has nothing to
        // register.
        QTest::newRow("line break in program") << "" << "Sivano" << "/x\nExec=/bin/evil" << "spf";
        QTest::newRow("line break in icon") << "/i.png\nExec=/bin/evil" << "Sivano" << "/x" << "spf";
        QTest::newRow("glob in extension") << "" << "Sivano" << "/x" << "*";
        QTest::newRow("path in extension") << "" << "Sivano" << "/x" << "a/b";
        QTest::newRow("no type") << "" << "" << "/x" << "spf";
    }
    void registerExtensionRefusesBrokenValues()
    {
        QFETCH(QString, icon);
        QFETCH(QString, typeName);
        QFETCH(QString, program);
        QFETCH(QString, extension);
        QTemporaryDir data;
        ScopedEnv dataHome("XDG_DATA_HOME", data.path());
        TSUtils::RegisterExtension(icon, typeName, program, extension);
        // Refusal must happen before any file is written; even the folders under the data folder
        // must not be created.
        QVERIFY(QDir(data.path()).isEmpty());
    }

    void versionString()
    {
        // The version string is expected as "(Build a.b.c.d)" with four numeric parts.
        QVERIFY(QRegularExpression(QStringLiteral("^\\(Build \\d+\\.\\d+\\.\\d+\\.\\d+\\)$"))
                    .match(TSUtils::GetVersionString())
                    .hasMatch());
        TSUtils::TFixedFileInfo info;
        // The test's own executable is expected to carry a version, with a non-zero major half.
        QVERIFY(TSUtils::GetFileVersion(QCoreApplication::applicationFilePath(), info));
        QVERIFY(info.FileVersionMS != 0);
        // Other files carry no version: the record stays as it was.
        TSUtils::TFixedFileInfo untouched;
        untouched.FileVersionMS = 7;
        QVERIFY(!TSUtils::GetFileVersion(QStringLiteral(SIVANO_TESTS_DIR "/CMakeLists.txt"), untouched));
        QCOMPARE(untouched.FileVersionMS, 7u);
        // The low half must still read 0 as well, so a failed call writes to neither half.
        QCOMPARE(untouched.FileVersionLS, 0u);
    }

    void imageList()
    {
        QTemporaryDir dir;
        // The magenta fill is the background expected to become transparent.
        const QRgb background = qRgb(255, 0, 255);
        QImage strip(48, 16, QImage::Format_RGB32);
        strip.fill(background);
        for (int i = 0; i < 3; ++i)
            strip.setPixel(i * 16 + 8, 8, qRgb(i * 100, 10, 20));
        const QString fileName = dir.filePath(QStringLiteral("strip.bmp"));
        QVERIFY(strip.save(fileName, "BMP"));

        QList<QImage> list;
        // The 48×16 strip is expected to split into three square 16×16 images, the height giving
        // the cell size.
        QVERIFY(TSUtils::LoadImageList(list, fileName));
        QCOMPARE(list.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list.at(i).size(), QSize(16, 16));
            // The corner pixel was background, so it must come back fully transparent.
            QCOMPARE(qAlpha(list.at(i).pixel(0, 0)), 0);
            // qRgb has full alpha, so this also checks that non-background pixels stay opaque.
            QCOMPARE(list.at(i).pixel(8, 8), qRgb(i * 100, 10, 20));
        }

        // A bitmap that cannot be loaded leaves the list as it was.
        QFile broken(dir.filePath(QStringLiteral("broken.bmp")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Starting with "BM" makes the file look like a bitmap at first while its contents are
        // unreadable.
        broken.write("BM not really");
        broken.close();
        QVERIFY(!TSUtils::LoadImageList(list, broken.fileName()));
        // A resource name that does not exist fails the same way, and neither failure may clear or
        // add to the earlier three images.
        QVERIFY(!TSUtils::LoadImageListRes(list, QStringLiteral("NOSUCHRESOURCE")));
        QCOMPARE(list.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestUtilsFiles)
#include "tst_utils_files.moc"
