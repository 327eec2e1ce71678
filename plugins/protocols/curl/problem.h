#pragma once

#include "engine.h"

#include <QString>
#include <QStringList>

#include <curl/curl.h>

// Why a try of a transfer failed: the kind, the detail a person reads, and
// whether another try may fare better.
struct CurlProblem
{
    CurlProblem() = default;
    CurlProblem(CurlFailure kind, CurlWhy detail, QStringList values = {}, bool mayPass = false)
        : failure(kind)
        , why(detail)
        , figures(std::move(values))
        , retryable(mayPass)
    {
    }

    CurlFailure failure = CurlFailure::Other;
    CurlWhy why = CurlWhy::Library;
    QStringList figures;
    bool retryable = false;
    QString note; // libcurl's own words, for the log only

    // The detail in the log's English, libcurl's words after it.
    QString english() const;

    // What a libcurl error that ended a try of request, then at url, means;
    // received is where the file stood then. easy is the try's handle, asked
    // for what the error alone does not tell.
    static CurlProblem fromCode(CURLcode code, CURL *easy, const CurlRequest &request, const QString &url,
                                qint64 received);
    // An HTTP server's error answer (400 and above).
    static CurlProblem fromAnswer(long httpCode);
};
