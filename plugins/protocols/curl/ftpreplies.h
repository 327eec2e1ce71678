#pragma once

#include <QtGlobal>

#include <cstddef>

// What one try of an FTP file learnt from the server's control connection,
// one reply line at a time: that the file is on its way (150 or 125), that
// it is whole (226 or 250 after that), and the size the server gave.
struct CurlFtpReplies
{
    bool sending = false;
    bool whole = false;
    // The size of a "213 N" reply, while only a REST's 350 followed it;
    // -1 otherwise.
    qint64 sizeReply = -1;
    // The size that stood when the file was announced: the answer to the
    // SIZE asked just before the transfer; -1 when the server gave none.
    qint64 announced = -1;

    void take(const char *data, std::size_t length);
    void reset() { *this = CurlFtpReplies(); }
};
