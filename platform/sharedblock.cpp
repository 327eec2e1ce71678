#include "platform/sharedblock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

SharedBlock::SharedBlock(const QString &name, qint64 size)
    : m_systemName('/' + name.toUtf8() + QByteArray::number(qulonglong(::geteuid())))
    , m_wanted(size)
{
}

SharedBlock::~SharedBlock()
{
    detach();
}

bool SharedBlock::attach(Mode mode)
{
    detach();
    int fd = -1;
    m_created = false;
    if (mode == Mode::CreateOrOpen) {
        fd = ::shm_open(m_systemName.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            m_created = true;
            if (::ftruncate(fd, m_wanted) != 0) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(fd);
                ::shm_unlink(m_systemName.constData());
                m_created = false;
                return false;
            }
        } else if (errno != EEXIST) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    const bool readOnly = mode == Mode::ReadOnly;
    if (fd < 0) {
        fd = ::shm_open(m_systemName.constData(), readOnly ? O_RDONLY : O_RDWR, 0);
        if (fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        m_error = QStringLiteral("shared block %1 is not private to this user").arg(QString::fromUtf8(m_systemName));
        ::close(fd);
        return false;
    }
    // A block smaller than its layout would let field access run off the end.
    // A read-only view takes what there is: mapping past the end would fault.
    const qint64 mapped = readOnly ? qMin<qint64>(st.st_size, m_wanted) : m_wanted;
    if (readOnly ? mapped <= 0 : st.st_size < m_wanted) {
        m_error = QStringLiteral("shared block %1 has %2 bytes, %3 expected")
                      .arg(QString::fromUtf8(m_systemName)).arg(qint64(st.st_size)).arg(m_wanted);
        ::close(fd);
        return false;
    }
    void *p = ::mmap(nullptr, size_t(mapped), readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_data = static_cast<char *>(p);
    m_size = mapped;
    m_error.clear();
    return true;
}

void SharedBlock::detach()
{
    if (m_data)
        ::munmap(m_data, size_t(m_size));
    m_data = nullptr;
    m_size = 0;
}

void SharedBlock::unlink()
{
    ::shm_unlink(m_systemName.constData());
}

namespace ShortText {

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
    const int length = uchar(field[0]);
    return QString::fromUtf8(field + 1, length);
}

void write(char *field, const QString &text)
{
    const QByteArray bytes = encode(text);
    std::memset(field, 0, FieldSize);
    field[0] = char(uchar(bytes.size()));
    std::memcpy(field + 1, bytes.constData(), size_t(bytes.size()));
}

} // namespace ShortText
