/*
 * Classifies why a try failed. fromCode maps a libcurl error, asking the easy handle for the OS
 * error, connect time or reply code where the code alone is not enough. fromAnswer maps an HTTP
 * error status. Each result carries a failure kind, a CurlWhy detail, the figures that fill its
 * text and whether another try may help. curlWhyText picks a detail's template from TDownloadTexts
 * and fills it, and english() does so with the built-in English texts.
 */
#include "problem.h"

#include "address.h"
#include "contract/downloadtexts.h"

#include <QUrl>

#include <algorithm>
#include <cerrno>

namespace {

// The texts of the log: the built-in English ones.
const TDownloadTexts &englishDownloadTexts()
{
    // Built once on first use and shared by every english() call.
    static const TDownloadTexts english;
    return english;
}

// Errors of libcurl that another try may not meet.
bool retryableCurlCode(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

// The kind of failure an error answer of an HTTP server is.
CurlFailure httpAnswerFailure(long httpCode)
{
    // 404 and 410 become NotFound, 401, 403 and 407 Refused, and every other status, 500 included,
    // Server.
    switch (httpCode) {
    case 404:
    case 410:
        return CurlFailure::NotFound;
    case 401:
    case 403:
    case 407:
        return CurlFailure::Refused;
    default:
        return CurlFailure::Server;
    }
}

} // namespace

QString CurlProblem::english() const
{
    const QString text = curlWhyText(englishDownloadTexts(), why, figures);
    // A note, when present, follows the filled text in parentheses.
    return note.isEmpty() ? text : text + QStringLiteral(" (") + note + QLatin1Char(')');
}

CurlProblem CurlProblem::fromCode(CURLcode code, CURL *easy, const CurlRequest &request, const QString &url,
                                  qint64 received)
{
    const QString host = QUrl(url).host();
    const QString origin = CurlAddress::origin(url);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return {CurlFailure::Connection, CurlWhy::NotResolved, {host}, true};
    case CURLE_COULDNT_RESOLVE_PROXY:
        // The figure is the text of request.proxy before its first colon, which leaves off a
        // trailing port.
        return {CurlFailure::Connection, CurlWhy::NotResolved, {request.proxy.section(QLatin1Char(':'), 0, 0)}, true};
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
        // Only ECONNREFUSED from the operating system gets its own detail; any other errno, or
        // none, is NoConnection.
        if (osError == ECONNREFUSED)
            return {CurlFailure::Connection, CurlWhy::ConnectRefused, {origin}, true};
        return {CurlFailure::Connection, CurlWhy::NoConnection, {origin}, true};
    }
    case CURLE_OPERATION_TIMEDOUT: {
        // Silent before the connection was made: the server was not reached.
        curl_off_t connected = 0;
        // A connect time of 0 means the connection never completed, so the kind is Connection;
        // otherwise it broke mid-transfer.
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        // The timeout in whole seconds, at least 1: 30000 ms gives "30", while 500 ms or no
        // timeout gives "1".
        const QString seconds = QString::number(std::max(1, request.timeoutMs / 1000));
        return {connected > 0 ? CurlFailure::Broken : CurlFailure::Connection, CurlWhy::NoAnswer, {seconds}, true};
    }
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        // The figure is the byte count reached when the transfer was cut.
        return {CurlFailure::Broken, CurlWhy::Cut, {QString::number(received)}, true};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        // Certificate failures are not retryable, so no further try is made for them.
        return {CurlFailure::Certificate, CurlWhy::Untrusted, {host}, false};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
        return {CurlFailure::Connection, code == CURLE_SSL_CONNECT_ERROR ? CurlWhy::Secure : CurlWhy::NoConnection,
                {origin}, true};
    case CURLE_WRITE_ERROR:
        // Write and resume failures keep retryable at its default of false.
        return {CurlFailure::File, CurlWhy::CannotWrite, {request.filePath}};
    case CURLE_QUOTE_ERROR:
        // Only REST is asked that way without its failure left out.
        return {CurlFailure::Server, CurlWhy::NoResume};
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED: {
        long answer = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer);
        const CurlFailure failure = code == CURLE_REMOTE_FILE_NOT_FOUND ? CurlFailure::NotFound : CurlFailure::Refused;
        // A reply code of 0 means none was read, so libcurl's own code is shown instead.
        if (answer > 0)
            return {failure, CurlWhy::Answered, {QString::number(answer)}};
        return {failure, CurlWhy::Library, {QString::number(int(code))}};
    }
    default:
        return {CurlFailure::Other, CurlWhy::Library, {QString::number(int(code))}, retryableCurlCode(code)};
    }
}

CurlProblem CurlProblem::fromAnswer(long httpCode)
{
    // A server error, a time-out or too many requests may pass; the others
    // say the same on every try.
    const bool retryable = httpCode >= 500 || httpCode == 408 || httpCode == 429;
    // 503 gives Server and retryable, 429 Server and retryable, 404 NotFound and not retryable.
    return {httpAnswerFailure(httpCode), CurlWhy::Answered, {QString::number(httpCode)}, retryable};
}

QString curlWhyText(const TDownloadTexts &texts, CurlWhy why, const QStringList &figures)
{
    // WhyLibrary is the starting choice, so the Library case only breaks.
    const QString *text = &texts.WhyLibrary;
    switch (why) {
    case CurlWhy::Library: break;
    case CurlWhy::Answered: text = &texts.WhyAnswered; break;
    case CurlWhy::Unexpected: text = &texts.WhyUnexpected; break;
    case CurlWhy::NotResolved: text = &texts.WhyNotResolved; break;
    case CurlWhy::ConnectRefused: text = &texts.WhyConnectRefused; break;
    case CurlWhy::NoConnection: text = &texts.WhyNoConnection; break;
    case CurlWhy::NoAnswer: text = &texts.WhyNoAnswer; break;
    case CurlWhy::Cut: text = &texts.WhyCut; break;
    case CurlWhy::Untrusted: return figures.value(0); // the kind's text says it all
    case CurlWhy::Secure: text = &texts.WhySecure; break;
    case CurlWhy::NoResume: text = &texts.WhyNoResume; break;
    case CurlWhy::Shorter: text = &texts.WhyShorter; break;
    case CurlWhy::OtherPart: text = &texts.WhyOtherPart; break;
    case CurlWhy::SizeChanged: text = &texts.WhySizeChanged; break;
    case CurlWhy::CannotWrite: text = &texts.WhyCannotWrite; break;
    case CurlWhy::TooLarge: text = &texts.WhyTooLarge; break;
    case CurlWhy::Redirects: text = &texts.WhyRedirects; break;
    case CurlWhy::RedirectScheme: text = &texts.WhyRedirectScheme; break;
    case CurlWhy::WrongSize: text = &texts.WhyWrongSize; break;
    case CurlWhy::NoLocalName: text = &texts.WhyNoLocalName; break;
    }
    // FillAll places the figures into the chosen template.
    return TDownloadTexts::FillAll(*text, figures);
}
