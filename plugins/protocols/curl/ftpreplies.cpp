#include "ftpreplies.h"

#include <QByteArray>

#include <algorithm>

namespace {

// A line of an FTP server's control connection that starts with code.
bool ftpReplyStartsWith(const char *data, std::size_t length, const char *code)
{
    return length >= 3 && std::equal(code, code + 3, data);
}

// The number of a "213 N" reply line; -1 for any other line.
qint64 ftpSizeReplyOf(const char *data, std::size_t length)
{
    if (!ftpReplyStartsWith(data, length, "213") || length < 5 || data[3] != ' ')
        return -1;
    bool ok = false;
    const qint64 size = QByteArray(data + 4, qsizetype(length - 4)).trimmed().toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

} // namespace

void CurlFtpReplies::take(const char *data, std::size_t length)
{
    if (ftpReplyStartsWith(data, length, "150") || ftpReplyStartsWith(data, length, "125")) {
        sending = true;
        announced = sizeReply;
    } else if (sending && (ftpReplyStartsWith(data, length, "226") || ftpReplyStartsWith(data, length, "250"))) {
        whole = true;
    }
    // The SIZE asked last before the transfer is answered after every
    // other 213 (MDTM's), and only REST's 350 may follow it.
    if (ftpReplyStartsWith(data, length, "213"))
        sizeReply = ftpSizeReplyOf(data, length);
    else if (!ftpReplyStartsWith(data, length, "350"))
        sizeReply = -1;
}
