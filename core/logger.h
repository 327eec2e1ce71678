#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QObject;
class TOptions;

// The program's log lines: whether a line is wanted (the settings UseLog
// and DetailLog), its time stamp, the masking of what it carries, and the
// lines that come before the settings are read. Owned by the controller;
// written from the user-interface thread only.
class TSLogger
{
public:
    // settings: the settings the lines follow, or null while there are
    // none to follow (nothing is written then).
    explicit TSLogger(std::function<const TOptions *()> settings);

    TSLogger(const TSLogger &) = delete;
    TSLogger &operator=(const TSLogger &) = delete;

    void Log(const QString &Text, bool Detail = false);
    // The exception, the names of Sender and its parents and its classes,
    // as one normal line.
    void AppException(QObject *Sender, const std::exception &E);
    // The settings are read: the lines held until now are written when
    // they are wanted, and no more are held.
    void ReleaseHeld();

    // Lines held before the settings are read, at most.
    static constexpr int MaxHeldLogLines = 1000;

private:
    bool logWanted(bool detail) const;
    void writeLogLine(const QString &safeText);
    void writeLogLine(const QString &safeText, qint64 second);

    std::function<const TOptions *()> m_settings;
    // The time stamp of log lines, formatted once for every second that has
    // lines: the local time and the locale's formats cost more than a line.
    qint64 m_logStampSecond = -1;
    QByteArray m_logStamp;  // UTF-8
    // Lines logged before the settings say whether to log (the plug-ins
    // load first), kept in order with their time until the settings are read.
    struct HeldLogLine
    {
        qint64 second;
        bool detail;
        QString text;
    };
    std::vector<HeldLogLine> m_heldLog;
    bool m_logSettingsRead = false;
};
