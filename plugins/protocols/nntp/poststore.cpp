#include "poststore.h"

#include "base/utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The first line of a waiting part: what the join needs besides the bytes.
// "P1 <kind> <damaged> <begin> <file size> <name in hex> <problems in hex>
// [<CRC of the whole file in hex, or "-">]"
QByteArray partHeader(const char *kind, bool damaged, qint64 begin, qint64 fileSize, const QByteArray &name,
                      const QStringList &problems, const QByteArray &fileCrc = "-")
{
    return QByteArray("P1 ") + kind + ' ' + (damaged ? '1' : '0') + ' ' + QByteArray::number(begin) + ' '
           + QByteArray::number(fileSize) + ' ' + name.toHex() + ' '
           + problems.join(QLatin1Char('\n')).toUtf8().toHex() + ' ' + fileCrc + '\n';
}

// The name a damaged post is kept under, so that nobody takes it for whole.
const QString DamagedSuffix = QStringLiteral(".damaged");

} // namespace

NntpPostStore::NntpPostStore(const QString &folder, const QString &postName, int partsCount)
    : m_folder(folder)
    , m_postName(postName)
    , m_partsCount(qMax(1, partsCount))
{
    m_stem = QStringLiteral(".sivano-post-") + Key(postName, m_partsCount);
}

QString NntpPostStore::Key(const QString &postName, int partsCount)
{
    // Blanks around the name do not make another post.
    const QByteArray key = postName.trimmed().toUtf8() + '/' + QByteArray::number(qMax(1, partsCount));
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20));
}

QString NntpPostStore::PostId(const QString &folder, const QString &postName, int partsCount)
{
    return QDir::cleanPath(folder) + QLatin1Char('/') + Key(postName, partsCount);
}

QString NntpPostStore::partPath(int part) const
{
    return QDir(m_folder).filePath(m_stem + QLatin1Char('.') + QString::number(part));
}

bool NntpPostStore::storePart(int part, const DecodedArticle &article, QString *error)
{
    if (part < 1 || part > m_partsCount) {
        *error = QStringLiteral("part %1 is outside 1 to %2").arg(part).arg(m_partsCount);
        return false;
    }
    QDir().mkpath(m_folder);
    QSaveFile file(partPath(part));
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (article.sections.isEmpty()) {
        QByteArray text;
        for (const QByteArray &line : article.text)
            text += line + "\r\n";
        file.write(partHeader("text", false, -1, -1, {}, {}));
        file.write(text);
    } else {
        // One file per post: the first section is the post's; further ones
        // in the same part are rare and would not join meaningfully.
        const DecodedSection &s = article.sections.first();
        QStringList problems;
        for (const QString &p : s.problems)
            problems << QStringLiteral("part %1: %2").arg(part).arg(p);
        const bool damaged = !s.crcOk || (s.kind == DecodedSection::Yenc && !s.complete);
        file.write(partHeader(s.kind == DecodedSection::Yenc ? "yenc" : "uu", damaged, s.begin, s.fileSize,
                              s.name, problems,
                              s.fileCrcKnown ? QByteArray::number(s.fileCrc, 16) : QByteArray("-")));
        file.write(s.data);
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void NntpPostStore::markMissing(int part)
{
    if (part < 1 || part > m_partsCount)
        return;
    QSaveFile file(partPath(part));
    if (QFileInfo::exists(partPath(part)) || !file.open(QIODevice::WriteOnly))
        return;
    file.write(partHeader("missing", true, -1, -1, {}, {QStringLiteral("part %1 missing").arg(part)}));
    file.commit();
}

bool NntpPostStore::isSettled() const
{
    for (int part = 1; part <= m_partsCount; ++part) {
        if (!QFileInfo::exists(partPath(part)))
            return false;
    }
    return true;
}

void NntpPostStore::markMissing(const QList<int> &parts)
{
    for (int part : parts)
        markMissing(part);
}

void NntpPostStore::discard()
{
    for (int part = 1; part <= m_partsCount; ++part)
        QFile::remove(partPath(part));
    QFile::remove(joinPath());
    // And what a write cut short by the program's end left of this post's
    // files (a part or the join under a temporary name beside it).
    const QDir folder(m_folder);
    for (const QString &left : folder.entryList({m_stem + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder.filePath(left));
}

QString NntpPostStore::joinPath() const
{
    return QDir(m_folder).filePath(m_stem + QStringLiteral(".join"));
}

JoinedPost NntpPostStore::join(const QString &chosenPath)
{
    JoinedPost result;
    struct Part {
        QByteArray kind;
        bool damaged = false;
        qint64 begin = -1;
        qint64 fileSize = -1;
        qint64 dataSize = 0;
        QByteArray name;
    };
    // First pass: headers only, to learn the file's name and whether it is whole.
    QList<Part> parts;
    QByteArray encodedName;
    bool sawEnd = false;
    bool fileCrcKnown = false;
    quint32 fileCrc = 0;
    for (int number = 1; number <= m_partsCount; ++number) {
        QFile file(partPath(number));
        Part part;
        if (!file.open(QIODevice::ReadOnly)) {
            part.kind = "missing";
            part.damaged = true;
            result.problems << QStringLiteral("part %1 missing").arg(number);
        } else {
            const QList<QByteArray> f = file.readLine(64 * 1024).trimmed().split(' ');
            part.kind = f.value(1);
            part.damaged = f.value(2) == "1";
            part.begin = f.value(3).toLongLong();
            part.fileSize = f.value(4).toLongLong();
            part.name = QByteArray::fromHex(f.value(5));
            part.dataSize = file.size() - file.pos();
            const QString problems = QString::fromUtf8(QByteArray::fromHex(f.value(6)));
            if (!problems.isEmpty())
                result.problems << problems.split(QLatin1Char('\n'));
            bool known = false;
            const quint32 crc = f.value(7).toUInt(&known, 16);
            if (known && !fileCrcKnown) {
                fileCrcKnown = true;
                fileCrc = crc;
            }
            sawEnd = sawEnd || part.kind != "missing";
        }
        if (encodedName.isEmpty())
            encodedName = part.name;
        result.damaged = result.damaged || part.damaged;
        parts.append(part);
    }
    if (!sawEnd) {
        result.problems << QStringLiteral("no part of the post arrived");
        discard();
        return result;
    }

    // The file is put together under a name of the store's own and gets its
    // real name only once it is known to be whole or damaged.
    const QString staged = joinPath();
    QSaveFile out(staged);
    if (!out.open(QIODevice::WriteOnly)) {
        result.problems << out.errorString();
        return result;
    }
    quint32 crc = 0;
    const auto write = [&out, &crc](const char *data, qint64 size) {
        out.write(data, size);
        crc = ArticleDecoder::crc32(QByteArray::fromRawData(data, size), crc);
    };
    // A hole can be as large as the missing parts it stands for, no larger:
    // an offset from outside must not make us write gigabytes of zeros.
    qint64 largestPart = 0;
    for (const Part &part : std::as_const(parts))
        largestPart = qMax(largestPart, part.dataSize);
    qint64 written = 0;
    int missingBefore = 0;
    for (int number = 1; number <= m_partsCount; ++number) {
        const Part &part = parts[number - 1];
        if (part.kind == "missing") {
            ++missingBefore;
            continue;
        }
        const qint64 hole = part.begin - written;
        const int skipped = missingBefore;
        missingBefore = 0;
        // A yEnc part knows where it belongs: a hole left by a missing part
        // is filled with zeros so that the parts after it keep their place.
        if (part.kind == "yenc" && hole > 0 && hole <= skipped * largestPart && part.begin <= MaxPostBytes) {
            const QByteArray zeros(1024 * 1024, '\0');
            while (written < part.begin) {
                const qint64 n = qMin<qint64>(zeros.size(), part.begin - written);
                write(zeros.constData(), n);
                written += n;
            }
        } else if (part.kind == "yenc" && part.begin >= 0 && part.begin != written) {
            result.damaged = true;
            result.problems << QStringLiteral("part %1 does not follow the part before it").arg(number);
        }
        QFile file(partPath(number));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(64 * 1024);
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(1024 * 1024);
            if (written + chunk.size() > MaxPostBytes) {
                out.cancelWriting();
                result.problems << QStringLiteral("the post is larger than %1 bytes").arg(MaxPostBytes);
                discard();
                return result;
            }
            write(chunk.constData(), chunk.size());
            written += chunk.size();
        }
    }
    if (fileCrcKnown && crc != fileCrc) {
        result.damaged = true;
        result.problems << QStringLiteral("the file's CRC does not match");
    }
    if (!out.commit()) {
        result.problems << out.errorString();
        QFile::remove(staged);
        return result;
    }

    // A damaged post never takes the name of a whole one, nor replaces a
    // file the user chose.
    const QString name = safeFileName(encodedName.isEmpty() ? m_postName : QString::fromUtf8(encodedName));
    QString target;
    if (result.damaged)
        target = chosenPath.isEmpty() ? freeFileName(m_folder, name + DamagedSuffix)
                                      : freeFileName(QFileInfo(chosenPath).absolutePath(),
                                                     QFileInfo(chosenPath).fileName() + DamagedSuffix);
    else
        target = chosenPath.isEmpty() ? freeFileName(m_folder, name) : chosenPath;
    if (target.isEmpty()) {
        result.problems << QStringLiteral("no free file name for %1 in %2").arg(name, m_folder);
        QFile::remove(staged);
        return result;
    }
    // rename() replaces a chosen file in one step.
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        result.problems << QStringLiteral("cannot name the file %1: %2").arg(target, QString::fromLocal8Bit(strerror(errno)));
        QFile::remove(staged);
        return result;
    }
    discard();
    result.fileName = target;
    return result;
}

QString NntpPostStore::safeFileName(const QString &raw)
{
    // The poster's file name is the last path component; a leading dot would
    // hide the file.
    QString name = raw;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = TSUtils::safePathComponent(name);
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QString NntpPostStore::freeFileName(const QString &folder, const QString &name)
{
    return TSUtils::FreeChildPath(folder, name, 2, [](const QString &candidate) {
        return QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
    });
}
