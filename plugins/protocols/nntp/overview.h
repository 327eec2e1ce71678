#pragma once

#include <QDateTime>
#include <QString>

// One line of a group's overview (XOVER/OVER): what the header download
// reports for each article.
struct NntpHeader
{
    qint64 index = 0;
    QString subject;
    QString author;
    QDateTime date;
    QString id;
    QString reference;
    qint64 size = 0;
    qint64 lines = 0;

    // Fields are tab-separated: number, subject, from, date, message-id,
    // references, bytes, lines. False when the line has no article number.
    static bool parse(const QByteArray &line, NntpHeader *header);
    // Header text as sent: UTF-8 when it is valid UTF-8, else Latin-1.
    static QString text(const QByteArray &bytes);
    // "Mon, 14 Dec 2026 10:00:00 +0000" and its common variants.
    static QDateTime parseDate(const QByteArray &text);
};
