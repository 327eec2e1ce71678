#include "handlesetup.h"

#include "address.h"
#include "base/utils.h"
#include "transferstate.h"

#include <algorithm>

namespace {

// libcurl's own read buffer per connection (its largest).
constexpr long kReceiveBufferSize = 512 * 1024;

// The certificate file and folder that SSL_CERT_FILE and SSL_CERT_DIR name
// are trusted in place of the system's, as OpenSSL's own programs do;
// without them libcurl keeps the system's store.
void trustEnvironmentCertificates(CURL *easy)
{
    static const QByteArray file = qgetenv("SSL_CERT_FILE");
    static const QByteArray folder = qgetenv("SSL_CERT_DIR");
    if (!file.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, file.constData());
    if (!folder.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder.constData());
}

} // namespace

void CurlHandleSetup::apply(CURL *easy, const CurlTransferState &state, CurlSegment &segment)
{
    const CurlRequest &request = state.request;
    const QString scheme = CurlAddress::scheme(state.url);
    const bool ftp = scheme == QLatin1String("ftp");
    curl_easy_setopt(easy, CURLOPT_URL, (ftp ? CurlAddress::ftpForm(state.url) : state.url.toUtf8()).constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    if (request.timeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1, request.timeoutMs / 1000)));
        if (ftp)
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max(1, request.timeoutMs / 1000)));
    }
    if (request.port > 0 && request.port < 65536)
        curl_easy_setopt(easy, CURLOPT_PORT, long(request.port));
    if (scheme == QLatin1String("https"))
        trustEnvironmentCertificates(easy);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.toUtf8().constData());

    // The login and the cookies go only to the host and port they were
    // given for, not to where a redirect leads.
    const bool sameOrigin = state.url == request.url || CurlAddress::origin(state.url) == CurlAddress::origin(request.url);
    if (sameOrigin && (!request.user.isEmpty() || !request.password.isEmpty())) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.toUtf8().constData());
        if (!ftp)
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    // Only the program's own proxy settings count, not the environment's.
    curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.toUtf8().constData());
    if (!request.proxy.isEmpty()) {
        if (!request.proxyUser.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUser.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(request.proxyNtlm ? CURLAUTH_NTLM : CURLAUTH_BASIC));
        }
    }

    const bool fresh = segment.pos == 0 && segment.end < 0;
    const bool ftpFile = ftp && !request.ftpListing;
    if (ftpFile) {
        // libcurl would end the file where the server's SIZE says; the
        // data connection's end decides instead, and SIZE, asked just
        // before the transfer (a refusal of it not counted), is a hint.
        // libcurl then leaves out its REST: it goes last before the RETR,
        // and a server that refuses it fails the try.
        curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        const QByteArray name = CurlAddress::ftpFileName(state.url);
        if (!name.isEmpty())
            segment.ftpCommands = curl_slist_append(segment.ftpCommands, QByteArray("*SIZE " + name).constData());
        if (segment.pos > 0)
            segment.ftpCommands = curl_slist_append(segment.ftpCommands, QByteArray("REST " + QByteArray::number(segment.pos)).constData());
        if (segment.ftpCommands)
            curl_easy_setopt(easy, CURLOPT_PREQUOTE, segment.ftpCommands);
    }
    if (ftp) {
        if (!request.ftpPassive)
            curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        if (request.ftpAscii)
            curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 1L);
    } else {
        const QString referer = TSUtils::urlWithoutLogin(request.referer);
        if (!referer.isEmpty())
            curl_easy_setopt(easy, CURLOPT_REFERER, referer.toUtf8().constData());
        if (sameOrigin && !state.cookies.isEmpty())
            curl_easy_setopt(easy, CURLOPT_COOKIE, state.cookies.join(QStringLiteral("; ")).toUtf8().constData());
        // Pages kept in memory are read, not stored: let the server compress them.
        if (request.keepInMemory)
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    }

    if (fresh && request.minDate.isValid()) {
        curl_easy_setopt(easy, CURLOPT_TIMECONDITION, long(CURL_TIMECOND_IFMODSINCE));
        curl_easy_setopt(easy, CURLOPT_TIMEVALUE_LARGE, curl_off_t(request.minDate.toSecsSinceEpoch()));
    }
    segment.rangeAsked = !fresh && !ftpFile;
    if (segment.rangeAsked) {
        const QByteArray range = segment.end >= 0
            ? QByteArray::number(segment.pos) + '-' + QByteArray::number(segment.end - 1)
            : QByteArray::number(segment.pos) + '-';
        curl_easy_setopt(easy, CURLOPT_RANGE, range.constData());
    }
}
