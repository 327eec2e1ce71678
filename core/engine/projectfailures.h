#pragma once

#include <QList>
#include <QString>

class TSHistory;

// The downloads of a project's run that failed, and why: what its end,
// its row and its properties window report.
class TProjectFailures
{
public:
    struct Entry
    {
        QString Url;     // without its login
        QString Reason;  // may be empty
    };
    // A site full of dead links lists this many; the count goes on.
    static constexpr int MaxListed = 10000;

    void Note(const QString &url, const QString &reason);
    // The failures a history keeps from a run that began before this start.
    void FromHistory(const TSHistory &history);
    void Forget();

    qint32 Count() const { return m_count; }
    // Why the latest of them failed.
    const QString &LastReason() const { return m_lastReason; }
    const QList<Entry> &List() const { return m_list; }

private:
    qint32 m_count = 0;
    QString m_lastReason;
    QList<Entry> m_list;
};
