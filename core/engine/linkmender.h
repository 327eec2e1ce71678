#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class TSHistory;

// A web project's saved pages point at the local copies of their links from
// the moment the links are queued. A linked file that never arrives would
// leave a dead local link behind: at the project's end the pages that name
// such a file get the file's address back. Nothing is kept per link, only
// the pages rewritten and the files that did not arrive, so a crawl where
// nothing fails does no more than before.
class TLinkMender
{
public:
    // Where a failed file was to be, and the address it has online.
    using Targets = QHash<QString, QString>;

    // A saved page whose links were rewritten to local copies.
    void PageRewritten(const QString &localFile) { m_pages.insert(localFile); }
    // A linked file that did not arrive, by the local names it may have
    // been linked under. refused: the project turned it away (size, date);
    // a copy saved earlier then stays linked.
    void TargetFailed(const QString &address, const QStringList &localNames, bool refused);

    // Gives every link to a file that did not arrive its address back, in
    // the pages rewritten in this run and the pages the history holds from
    // earlier runs. inside tells whether a file lies in the project's
    // folder: no other file is read or written. The number of pages mended.
    int Mend(const TSHistory *history, const std::function<bool(const QString &)> &inside);

    // page (saved as pageFile) with each local reference to a target put
    // back as the target's address; the same bytes when none is there.
    static QByteArray MendPage(const QByteArray &page, const QString &pageFile, const Targets &targets);

private:
    // Adds the failures and the pages an earlier run of the project left
    // in its history.
    void takeHistory(const TSHistory *history);

    QSet<QString> m_pages;
    Targets m_failed;   // linked whether or not a file is there
    Targets m_refused;  // linked only when no file is there
};
