#include "segmentwriter.h"

#include "transferstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Blocks at least this large are written at once, not gathered.
constexpr qint64 kDirectWriteSize = 64 * 1024;

} // namespace

bool CurlSegmentWriter::store(CurlSegment *segment, const char *data, qint64 count)
{
    CurlTransferState *state = segment->owner;
    if (state->request.keepInMemory) {
        if (state->memory.size() + count > state->request.memoryCap) {
            segment->own = CurlProblem{CurlFailure::Other, CurlWhy::TooLarge, {QString::number(state->request.memoryCap)}};
            return false;
        }
        state->memory.append(data, qsizetype(count));
        QMutexLocker lock(&state->mutex);
        segment->pos += count;
        return true;
    }
    if (state->request.copyCap > 0 && state->copyWhole) {
        // Only the data of a single connection, from the first byte on,
        // makes up the file in the order it arrives.
        const qint64 at = segment->pos + segment->buffer.size();
        if (state->segments.size() == 1 && at == state->memory.size() && at + count <= state->request.copyCap) {
            state->memory.append(data, qsizetype(count));
        } else {
            state->copyWhole = false;
            state->memory = QByteArray();
        }
    }
    // Large blocks go to the file straight from libcurl's buffer, behind
    // what is held back; small ones gather first.
    if (count >= kDirectWriteSize || segment->buffer.size() + count >= kCurlWriteBufferSize)
        return writeOut(segment, data, count);
    segment->buffer.append(data, qsizetype(count));
    return true;
}

bool CurlSegmentWriter::flush(CurlSegment *segment)
{
    return segment->buffer.isEmpty() || writeOut(segment, nullptr, 0);
}

bool CurlSegmentWriter::writeOut(CurlSegment *segment, const char *extra, qint64 extraLength)
{
    CurlTransferState *state = segment->owner;
    if (state->fd < 0 && !openFile(state)) {
        segment->own = CurlProblem{CurlFailure::File, CurlWhy::CannotWrite, {state->request.filePath}};
        return false;
    }
    iovec parts[2] = {{segment->buffer.data(), size_t(segment->buffer.size())},
                      {const_cast<char *>(extra), size_t(extraLength)}};
    int first = parts[0].iov_len > 0 ? 0 : 1;
    const int count = extraLength > 0 ? 2 : 1;
    qint64 at = segment->pos;
    while (first < count) {
        const ssize_t written = ::pwritev(state->fd, parts + first, count - first, off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            segment->own = CurlProblem{CurlFailure::File, CurlWhy::CannotWrite,
                                       {state->request.filePath + QStringLiteral(": ")
                                        + QString::fromLocal8Bit(strerror(errno))}};
            return false;
        }
        at += written;
        for (size_t left = size_t(written); left > 0 && first < count;) {
            const size_t used = std::min(left, parts[first].iov_len);
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + used;
            parts[first].iov_len -= used;
            left -= used;
            if (parts[first].iov_len == 0)
                ++first;
        }
        while (first < count && parts[first].iov_len == 0)
            ++first;
    }
    QMutexLocker lock(&state->mutex);
    segment->pos = at;
    // The buffer keeps its room for the next blocks.
    segment->buffer.resize(0);
    return true;
}

bool CurlSegmentWriter::openFile(CurlTransferState *state)
{
    if (state->fd >= 0)
        return true;
    const QString path = state->request.filePath;
    if (path.isEmpty())
        return false;
    // Its folder is made only when the file cannot be created without.
    const auto openMaking = [&path](const QByteArray &name, int flags) {
        int fd = ::open(name.constData(), flags, 0644);
        if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
            fd = ::open(name.constData(), flags, 0644);
        return fd;
    };
    const QByteArray target = QFile::encodeName(path);
    if (state->truncateOnOpen && state->stageOverExisting && state->stagingPath.isEmpty()) {
        // Most files are new: creating one needs no look at what is there.
        const int fd = openMaking(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
        if (fd >= 0) {
            state->fd = fd;
            state->truncateOnOpen = false;
            return true;
        }
        struct stat existing {};
        if (errno == EEXIST && ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.sivano-XXXXXX"));
            const int staged = ::mkostemp(name.data(), O_CLOEXEC);
            if (staged < 0)
                return false;
            // The new copy keeps the access rights of the one it replaces.
            ::fchmod(staged, existing.st_mode & 07777);
            state->fd = staged;
            state->stagingPath = QFile::decodeName(name);
            state->staged = true;
            state->truncateOnOpen = false;
            return true;
        }
    }
    // A link in the file's place is not written through: the name was
    // checked to lie in its folder, the link's target was not.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    if (state->truncateOnOpen)
        flags |= O_TRUNC;
    state->fd = openMaking(state->stagingPath.isEmpty() ? target : QFile::encodeName(state->stagingPath), flags);
    if (state->fd < 0)
        return false;
    state->truncateOnOpen = false;
    return true;
}

void CurlSegmentWriter::closeFile(CurlTransferState *state)
{
    if (state->fd >= 0) {
        ::close(state->fd);
        state->fd = -1;
    }
}

void CurlSegmentWriter::dropStaging(CurlTransferState *state)
{
    if (state->stagingPath.isEmpty())
        return;
    closeFile(state);
    ::unlink(QFile::encodeName(state->stagingPath).constData());
    state->stagingPath.clear();
    state->staged = false;
}

void CurlSegmentWriter::abandonStaging(CurlTransferState *state)
{
    if (state->stagingPath.isEmpty())
        return;
    dropStaging(state);
    QMutexLocker lock(&state->mutex);
    state->done = 0;
    state->resumable = false;
}

std::optional<CurlProblem> CurlSegmentWriter::commitStaging(CurlTransferState *state)
{
    if (state->stagingPath.isEmpty())
        return {};
    closeFile(state);
    const QByteArray from = QFile::encodeName(state->stagingPath);
    if (::rename(from.constData(), QFile::encodeName(state->request.filePath).constData()) != 0) {
        const CurlProblem problem{CurlFailure::File, CurlWhy::CannotWrite,
                                  {state->request.filePath + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno))}};
        dropStaging(state);
        return problem;
    }
    state->stagingPath.clear();
    state->staged = false;
    return {};
}

std::optional<CurlProblem> CurlSegmentWriter::finish(CurlTransferState *state, bool done, qint64 *onDisk)
{
    // The size on disk, from the open file where there is one.
    *onDisk = -1;
    struct stat opened {};
    if (state->fd >= 0 && ::fstat(state->fd, &opened) == 0)
        *onDisk = opened.st_size;
    // A file made ready for a longer announced size ends where the data did.
    if (done && state->sizeFromEnd && state->fd >= 0 && *onDisk > state->size
        && ::ftruncate(state->fd, off_t(state->size)) == 0)
        *onDisk = state->size;
    closeFile(state);
    std::optional<CurlProblem> problem;
    if (done && !state->request.keepInMemory) {
        const qint64 size = state->size;
        const QString written = state->stagingPath.isEmpty() ? state->request.filePath : state->stagingPath;
        if (*onDisk < 0)
            *onDisk = QFileInfo(written).size();
        if (size > 0 && *onDisk != size) {
            problem = CurlProblem{CurlFailure::File, CurlWhy::WrongSize, {QString::number(*onDisk), QString::number(size)}};
        } else if (size == 0) {
            // An empty file: no data came to create or truncate it.
            openFile(state);
            closeFile(state);
        }
        if (!problem)
            problem = commitStaging(state);
    }
    abandonStaging(state);
    return problem;
}
