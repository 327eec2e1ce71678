/*
 * Lets protocol tests run one CurlTransfer to its end from plain test code. runTransfer connects
 * to the transfer's signals and copies what each one reports into a CurlRunResult. It then starts
 * the transfer and spins the event loop until finished arrives or the time runs out.
 */
#pragma once

#include "engine.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTest>

// The end of one engine transfer, as its signals reported it.
struct CurlRunResult
{
    // The defaults stand for a transfer that never finished: Failed, with ended still false.
    CurlOutcome outcome = CurlOutcome::Failed;
    QString error;
    QByteArray content;
    QStringList values; // "name=value"
    QStringList logs;
    CurlFailure failure = CurlFailure::Other;
    CurlWhy why = CurlWhy::Library;
    QStringList figures;
    QList<qint64> sizes; // every size the transfer told of, in order
    bool ended = false;
};

// Runs one transfer to its end (or until timeoutMs passes).
inline CurlRunResult runTransfer(CurlEngine &engine, const CurlRequest &request, int timeoutMs = 60000)
{
    // The transfer lives on this stack frame, and the lambdas capture result by reference, so they
    // only fire while the wait loop below runs.
    CurlTransfer transfer(&engine, request);
    CurlRunResult result;
    QObject::connect(&transfer, &CurlTransfer::valueReported, [&](const QString &name, const QString &value) {
        result.values << name + QLatin1Char('=') + value;
    });
    QObject::connect(&transfer, &CurlTransfer::logLine, [&](const QString &text) { result.logs << text; });
    // Retry notices go into the same list as log lines, so logs keeps them in the order they came.
    QObject::connect(&transfer, &CurlTransfer::retrying, [&](const QString &text) { result.logs << text; });
    QObject::connect(&transfer, &CurlTransfer::sizeKnown, [&](qint64 size) { result.sizes << size; });
    QObject::connect(&transfer, &CurlTransfer::finished,
                     [&](CurlOutcome outcome, const QString &error, const QByteArray &content, CurlFailure failure,
                         CurlWhy why, const QStringList &figures) {
                         result.outcome = outcome;
                         result.error = error;
                         result.content = content;
                         result.failure = failure;
                         result.why = why;
                         result.figures = figures;
                         result.ended = true;
                     });
    transfer.start();
    QDeadlineTimer deadline(timeoutMs);
    // qWait keeps processing events, which is how the transfer's signals reach the lambdas.
    while (!result.ended && !deadline.hasExpired())
        QTest::qWait(10);
    // On timeout the transfer is stopped before it leaves scope. error is written after stop, so
    // it ends as "timed out".
    if (!result.ended) {
        transfer.stop();
        result.error = QStringLiteral("timed out");
    }
    return result;
}
