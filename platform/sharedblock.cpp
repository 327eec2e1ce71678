/*
 * Maps a POSIX shared-memory block whose name joins the prefixed name and the user id, and copes
 * with that plain name being held by another user. attach opens or creates the plain name. When it
 * is held by another user, createFallback makes a block under the plain name plus a random hex
 * part and publishes that name in a private file of the runtime folder, where the opening modes
 * find it. mapOpened checks owner, mode and size before mapping.
 */
#include "platform/sharedblock.h"

#include "platform/exchangeprefix.h"
#include "platform/runtimedir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 64 random bits: a name nobody else can guess, and so cannot take first.
constexpr int RandomDigits = 16;
// A published file larger than this is ignored, and no more than this is read.
constexpr int PublishedFileLimit = 512;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Owned by the effective user with no group or other permission bits set.
bool privateToUs(const struct stat &st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Whatever a published file holds, only the plain name with a random part
// is followed: it can name no other block.
bool isFallbackOf(const QByteArray &plain, const QByteArray &name)
{
    // With plain "/x1000" a valid name is "/x1000-" and 16 lowercase hex digits, 23 bytes in all;
    // uppercase digits or any other length are refused.
    if (name.size() != plain.size() + 1 + RandomDigits || !name.startsWith(plain)
        || name.at(plain.size()) != '-')
        return false;
    for (int i = plain.size() + 1; i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Empty when the file is missing, not a private regular file, too large or holds anything but a
// fallback of plain.
QByteArray readPublished(const QString &name, const QByteArray &plain)
{
    const QString file = SharedBlock::publishedFile(name);
    if (file.isEmpty())
        return QByteArray();
    // O_NONBLOCK keeps the open from waiting on a FIFO planted under the name; fstat below still
    // demands a regular file.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && privateToUs(st) && st.st_size <= PublishedFileLimit) {
        text.resize(PublishedFileLimit);
        const ssize_t got = ::read(fd, text.data(), size_t(text.size()));
        text.truncate(got > 0 ? int(got) : 0);
    }
    ::close(fd);
    // Trimming drops the newline that publish writes after the name.
    text = text.trimmed();
    return isFallbackOf(plain, text) ? text : QByteArray();
}

// Writes systemName and a newline to a temporary file beside the published file, then renames it
// over that file; error receives the reason on failure.
bool publish(const QString &name, const QByteArray &systemName, QString *error)
{
    const QString file = SharedBlock::publishedFile(name);
    if (file.isEmpty()) {
        *error = QStringLiteral("no private runtime folder to publish it in");
        return false;
    }
    const QByteArray target = QFile::encodeName(file);
    // mkostemp replaces the six X characters in place, so temp becomes the real temporary path.
    QByteArray temp = target + ".XXXXXX";
    // mkostemp makes the file with mode 0600; the rename swaps it in whole,
    // so a reader sees the old name or the new one.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    const QByteArray line = systemName + '\n';
    bool ok = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size());
    if (!ok)
        *error = systemError();
    // close can report a late write error; it is recorded only when nothing failed before.
    if (::close(fd) != 0 && ok) {
        *error = systemError();
        ok = false;
    }
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        *error = systemError();
        ok = false;
    }
    // After a successful rename the temporary name no longer exists, so it is removed only on
    // failure.
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

void withdraw(const QString &name)
{
    const QString file = SharedBlock::publishedFile(name);
    if (!file.isEmpty())
        ::unlink(QFile::encodeName(file).constData());
}

QByteArray randomName(const QByteArray &plain)
{
    // The hex text has up to 16 digits; padding with leading zeros makes exactly 16, e.g. 0xabc
    // becomes 0000000000000abc, as isFallbackOf requires.
    const quint64 bits = QRandomGenerator::system()->generate64();
    return plain + '-' + QByteArray::number(bits, 16).rightJustified(RandomDigits, '0');
}

} // namespace

// E.g. name "x" with no prefix for user 1000 gives "/x1000". The plain name never changes;
// m_systemName may later switch to a fallback.
SharedBlock::SharedBlock(const QString &name, qint64 size)
    : m_name(name)
    , m_plainName('/' + ExchangePrefix::apply(name).toUtf8() + QByteArray::number(qulonglong(::geteuid())))
    , m_systemName(m_plainName)
    , m_wanted(size)
{
}

SharedBlock::~SharedBlock()
{
    detach();
}

QString SharedBlock::publishedFile(const QString &name)
{
    const QString dir = RuntimeDir::path();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(ExchangePrefix::apply(name) + QStringLiteral(".block"));
}

bool SharedBlock::attach(Mode mode)
{
    // Each attach starts clean, so flags, notice and name from an earlier attach never carry over.
    detach();
    m_created = false;
    m_nameTaken = false;
    m_notice.clear();
    m_systemName = m_plainName;
    // Modes other than CreateOrOpen never create: they follow a published fallback when one
    // exists, else the plain name.
    if (mode != Mode::CreateOrOpen) {
        const bool readOnly = mode == Mode::ReadOnly;
        const QByteArray published = readPublished(m_name, m_plainName);
        if (!published.isEmpty()) {
            m_systemName = published;
            m_nameTaken = true;
            m_notice = QStringLiteral("shared block %1 is held by someone else; following %2, published in %3")
                           .arg(QString::fromUtf8(m_plainName), QString::fromUtf8(published), publishedFile(m_name));
        }
        const int fd = ::shm_open(m_systemName.constData(), readOnly ? O_RDONLY : O_RDWR, 0);
        if (fd < 0) {
            const int code = errno;
            m_error = systemError();
            // EACCES means the block exists but this user may not use it, which counts as the name
            // being taken.
            m_nameTaken = m_nameTaken || code == EACCES;
            return false;
        }
        return mapOpened(fd, readOnly);
    }

    // O_EXCL separates a block made here, which is then sized, from an existing one, whose holder
    // is found below.
    int fd = ::shm_open(m_plainName.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno != EEXIST) {
        m_error = systemError();
        return false;
    }
    if (fd < 0) {
        QString why;
        switch (holderOfPlainName(&why)) {
        case Holder::Other:
            m_nameTaken = true;
            return createFallback(why);
        case Holder::Ours:
            // Our own block left behind is taken over.
            fd = ::shm_open(m_plainName.constData(), O_RDWR, 0);
            if (fd < 0) {
                m_error = systemError();
                return false;
            }
            break;
        // Free means the block vanished between the two opens; both cases are reported, not
        // retried.
        case Holder::Free:
        case Holder::Unknown:
            m_error = why;
            return false;
        }
    } else {
        m_created = true;
        // On failure the new block is unlinked, so no undersized block stays under the plain name.
        if (::ftruncate(fd, m_wanted) != 0) {
            m_error = systemError();
            ::close(fd);
            ::shm_unlink(m_plainName.constData());
            m_created = false;
            return false;
        }
    }
    // For a taken-over block, this is where a size below the wanted one is caught.
    if (!mapOpened(fd, false))
        return false;
    // The plain name is ours: a name published by an earlier run is stale,
    // and so is its block.
    const QByteArray stale = readPublished(m_name, m_plainName);
    if (!stale.isEmpty()) {
        // The stale block is unlinked only when it is ours and private; the published file is
        // withdrawn either way.
        const int staleFd = ::shm_open(stale.constData(), O_RDONLY, 0);
        struct stat st;
        if (staleFd >= 0 && ::fstat(staleFd, &st) == 0 && privateToUs(st))
            ::shm_unlink(stale.constData());
        if (staleFd >= 0)
            ::close(staleFd);
        withdraw(m_name);
    }
    return true;
}

// Other when another user owns the block or it is open to others, Ours for our private block, Free
// when it does not exist, Unknown otherwise; why receives a reason in every case but Ours.
SharedBlock::Holder SharedBlock::holderOfPlainName(QString *why) const
{
    const int fd = ::shm_open(m_plainName.constData(), O_RDONLY, 0);
    if (fd < 0) {
        const int code = errno;
        if (code == EACCES) {
            *why = QStringLiteral("belongs to another user");
            return Holder::Other;
        }
        *why = systemError();
        return code == ENOENT ? Holder::Free : Holder::Unknown;
    }
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known)
        *why = systemError();
    ::close(fd);
    if (!known)
        return Holder::Unknown;
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("belongs to another user");
        return Holder::Other;
    }
    if ((st.st_mode & 077) != 0) {
        *why = QStringLiteral("is open to other users");
        return Holder::Other;
    }
    return Holder::Ours;
}

bool SharedBlock::createFallback(const QString &why)
{
    // A block of ours under the published name, left by an earlier run,
    // is taken over with what the browser side left in it.
    const QByteArray published = readPublished(m_name, m_plainName);
    if (!published.isEmpty()) {
        // Opened without O_CREAT, so a published block that is gone leads on to a new random name.
        const int fd = ::shm_open(published.constData(), O_RDWR, 0);
        if (fd >= 0) {
            m_systemName = published;
            if (mapOpened(fd, false)) {
                setNotice(why, published);
                return true;
            }
        }
    }
    // Only EEXIST leads to another of the four attempts; any other error ends the search.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QByteArray candidate = randomName(m_plainName);
        const int fd = ::shm_open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            m_error = systemError();
            return false;
        }
        m_systemName = candidate;
        m_created = true;
        // Every failure after creating the candidate reaches the unlink below, which also restores
        // the plain name, so no unpublished block is left.
        if (::ftruncate(fd, m_wanted) != 0) {
            m_error = systemError();
            ::close(fd);
        } else if (mapOpened(fd, false)) {
            QString error;
            if (publish(m_name, candidate, &error)) {
                setNotice(why, candidate);
                return true;
            }
            // A block the browser side cannot find is of no use.
            detach();
            m_error = QStringLiteral("shared block %1 %2, and no other name could be published: %3")
                          .arg(QString::fromUtf8(m_plainName), why, error);
        }
        ::shm_unlink(candidate.constData());
        m_created = false;
        m_systemName = m_plainName;
        return false;
    }
    m_error = QStringLiteral("shared block %1 %2, and no free name was found").arg(QString::fromUtf8(m_plainName), why);
    return false;
}

void SharedBlock::setNotice(const QString &why, const QByteArray &used)
{
    m_notice = QStringLiteral("shared block %1 %2; using %3, published in %4")
                   .arg(QString::fromUtf8(m_plainName), why, QString::fromUtf8(used), publishedFile(m_name));
}

// Takes ownership of fd and closes it on every path; a mapping stays valid after its descriptor is
// closed.
bool SharedBlock::mapOpened(int fd, bool readOnly)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        m_error = systemError();
        ::close(fd);
        return false;
    }
    if (!privateToUs(st)) {
        m_error = QStringLiteral("shared block %1 is not private to this user").arg(QString::fromUtf8(m_systemName));
        // A foreign block under the plain name marks the name taken; a foreign fallback does not.
        m_nameTaken = m_nameTaken || m_systemName == m_plainName;
        ::close(fd);
        return false;
    }
    // A block smaller than its layout would let field access run off the end.
    // A read-only view takes what there is: mapping past the end would fault.
    const qint64 mapped = readOnly ? qMin<qint64>(st.st_size, m_wanted) : m_wanted;
    // E.g. with m_wanted 4096, a writable attach needs at least 4096 bytes and maps 4096; a
    // read-only one maps 1000 of a 1000-byte block and fails on an empty one.
    if (readOnly ? mapped <= 0 : st.st_size < m_wanted) {
        m_error = QStringLiteral("shared block %1 has %2 bytes, %3 expected")
                      .arg(QString::fromUtf8(m_systemName)).arg(qint64(st.st_size)).arg(m_wanted);
        ::close(fd);
        return false;
    }
    void *p = ::mmap(nullptr, size_t(mapped), readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        m_error = systemError();
        return false;
    }
    m_data = static_cast<char *>(p);
    m_size = mapped;
    m_error.clear();
    return true;
}

// Only unmaps: the block itself stays until unlink.
void SharedBlock::detach()
{
    if (m_data)
        ::munmap(m_data, size_t(m_size));
    m_data = nullptr;
    m_size = 0;
}

// The published file is withdrawn only while it still names this fallback, so a file naming
// another block is left alone.
void SharedBlock::unlink()
{
    ::shm_unlink(m_systemName.constData());
    if (m_systemName != m_plainName && readPublished(m_name, m_plainName) == m_systemName)
        withdraw(m_name);
}

// Publishes a fallback name without making a block. With the plain name free or ours, any
// published file is withdrawn and the result is false; with the holder unknown, it tells whether a
// valid published name exists; otherwise true once a name is published or already was.
bool SharedBlock::reserveName()
{
    m_notice.clear();
    QString why;
    const Holder holder = holderOfPlainName(&why);
    if (holder == Holder::Free || holder == Holder::Ours) {
        withdraw(m_name);
        return false;
    }
    if (holder == Holder::Unknown)
        return !readPublished(m_name, m_plainName).isEmpty();
    m_nameTaken = true;
    QByteArray published = readPublished(m_name, m_plainName);
    if (published.isEmpty()) {
        published = randomName(m_plainName);
        QString error;
        if (!publish(m_name, published, &error)) {
            m_error = QStringLiteral("shared block %1 %2, and no other name could be published: %3")
                          .arg(QString::fromUtf8(m_plainName), why, error);
            return false;
        }
    }
    setNotice(why, published);
    return true;
}

namespace ShortText {

// For example, when MaxBytes is 4, "aé€" encodes as 61 C3 A9 E2 82 AC; byte 4 is a continuation
// byte, so cut steps back to 3 and the result is "aé".
QByteArray encode(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= MaxBytes)
        return bytes;
    int cut = MaxBytes;
    // Step back over continuation bytes so no character is split.
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QString read(const char *field)
{
    // The first byte is the byte length of the UTF-8 text after it; no terminator is read.
    const int length = uchar(field[0]);
    return QString::fromUtf8(field + 1, length);
}

void write(char *field, const QString &text)
{
    const QByteArray bytes = encode(text);
    // Zeroing first keeps bytes of a longer earlier text from lingering after the new one.
    std::memset(field, 0, FieldSize);
    field[0] = char(uchar(bytes.size()));
    std::memcpy(field + 1, bytes.constData(), size_t(bytes.size()));
}

} // namespace ShortText
