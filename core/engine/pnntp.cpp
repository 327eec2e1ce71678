/*
 * Runs a news project, whose groups are its start points. Execute queues group listings only while
 * the queue and the active downloads are both empty: first the groups with Status 1, then, for a
 * cyclic project, every group once the rest since m_passEnded is over. SetValue takes each
 * listing's values: a "newsmessage" becomes a queued message download through addMessage, and a
 * "maxid" becomes the group's LastHeader, which queueGroups hands to that group's next listing.
 * SetStatus keeps a cyclic project running when a pass completes and arms a timer that starts
 * downloads again after the rest.
 */
#include "core/engine/pnntp.h"

#include "contract/plugindownload.h"
#include "core/engine/hemail.h"
#include "core/engine/projectservices.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QTimer>

#include <exception>

QString TPNntp::TypeName() const
{
    return QStringLiteral("Nntp");
}

bool TPNntp::LoadKindFromXml(const XmlElement *element)
{
    Binaries = element->childBool(QStringLiteral("Binaries"), true);
    Cyclic = element->childBool(QStringLiteral("Cyclic"), true);
    return true;
}

void TPNntp::SaveToXml(XmlElement *element) const
{
    TSProject::SaveToXml(element);
    element->setAttribute(QStringLiteral("Type"), TypeName());
    element->setChildBool(QStringLiteral("Binaries"), Binaries);
    element->setChildBool(QStringLiteral("Cyclic"), Cyclic);
}

QStringList TPNntp::ExecuteProtocols() const
{
    return {QStringLiteral("news")};
}

void TPNntp::QueueStartPoints()
{
}

bool TPNntp::AnalyseContent(TPluginDownload *download) const
{
    // A 10239-byte post is scanned; a 10240-byte one is not.
    return download->Size < AnalyseLimit;
}

bool TPNntp::KeepsHistory() const
{
    return false;
}

bool TPNntp::Completing()
{
    announceCompletion();
    return true;
}

qint64 TPNntp::cyclingSeconds() const
{
    // Without Sucker or its options, the rest is 30 seconds.
    return Sucker && Sucker->Options ? Sucker->Options->GetInt(optNntpCycling) : 30;
}

bool TPNntp::isDownloading(const QString &url) const
{
    for (const TPluginDownload *download : Downloads) {
        if (download->Url == url)
            return true;
    }
    return false;
}

void TPNntp::queueGroups(bool all)
{
    for (int i = 0; i < StartPoints->Count(); ++i) {
        TStartPoint *point = StartPoints->GetItem(i);
        // Unless all is set, only groups with Status 1 are taken. A group whose address is already
        // downloading is skipped, so it is never listed twice at the same time.
        if ((!all && point->Status != 1) || isDownloading(point->Address))
            continue;
        auto item = std::make_unique<TSQueueItem>();
        item->SetUrl(point->Address);
        // LastHeader, updated by each "maxid", rides along as the listing's LevelIn.
        if (const auto *group = dynamic_cast<const TNStartPoint *>(point))
            item->LevelIn = group->LastHeader;
        Queue->Add(std::move(item));
        ++TotalFiles;
        point->Status = 5;
    }
}

void TPNntp::Execute()
{
    ProjectServices().log(QStringLiteral("PNNTP Execute: ") + Name, true);
    // Only a waiting or running project queues anything.
    if (Status != psWaiting && Status != psRunning)
        return;
    try {
        if (Queue->Count() == 0 && ActiveCount == 0)
            queueGroups(false);
        if (Queue->Count() == 0 && ActiveCount == 0 && Cyclic) {
            // A new pass only after the rest since the last one, so an idle
            // server is not asked again and again.
            const QDateTime now = ProjectServices().now();
            // Example: a pass ended 20 seconds ago with a 30-second rest, so nothing is queued
            // yet; 30 seconds after it, every group is queued. Before the first pass the groups
            // are queued at once.
            if (!m_passEnded.isValid() || m_passEnded.secsTo(now) >= cyclingSeconds())
                queueGroups(true);
        }
        TSProject::Execute();
    } catch (const std::exception &) {
        ProjectServices().log(QStringLiteral("PNNTP Execute End: ") + Name, true);
    } catch (...) {
        ProjectServices().log(QStringLiteral("PNNTP Execute End: ") + Name, true);
    }
}

void TPNntp::SetValue(TPluginDownload *download, const QString &name, const QString &value)
{
    TSProject::SetValue(download, name, value);
    if (!download)
        return;
    if (name == QLatin1String("newsmessage")) {
        try {
            // A message that fails to queue is dropped, but it is still counted in TotalFiles.
            addMessage(download, value);
        } catch (...) {
        }
        ++TotalFiles;
    } else if (name == QLatin1String("maxid")) {
        bool ok = false;
        // A "maxid" that is not a number sets LastHeader to 0. Every group with the listing's
        // address gets the value.
        const qint32 last = value.trimmed().toInt(&ok);
        for (int i = 0; i < StartPoints->Count(); ++i) {
            auto *group = dynamic_cast<TNStartPoint *>(StartPoints->GetItem(i));
            if (group && group->Address == download->Url)
                group->LastHeader = ok ? last : 0;
        }
    }
}

void TPNntp::addMessage(TPluginDownload *listing, const QString &reference)
{
    if (auto *emails = dynamic_cast<TSHEmail *>(FindHandler(QStringLiteral("TSHEmail")))) {
        QString author = listing->GetValue(QStringLiteral("author"));
        const qsizetype open = author.indexOf(QLatin1Char('<'));
        const qsizetype close = open >= 0 ? author.indexOf(QLatin1Char('>'), open + 1) : -1;
        // "Name <user>" becomes "user"; an author without both brackets is kept whole.
        if (close > open)
            author = author.mid(open + 1, close - open - 1);
        // The handler sees the listing only for the length of this call.
        emails->Download = listing;
        emails->AddAddress(author, listing->Url);
        emails->Download = nullptr;
    }
    QString subject = listing->GetValue(QStringLiteral("subject"));
    qint32 part = 0;
    qint32 count = 0;
    TSUtils::ParseMultipartSubject(subject, part, count);
    // With Binaries off, parts from the second one on are dropped.
    if (part >= 2 && !Binaries)
        return;
    // The size limits apply to the post: the overview gives the size of
    // this article, and a post of several parts is about that many times it.
    const qint64 size = listing->GetValue(QStringLiteral("size")).trimmed().toLongLong();
    // Example: a 50000-byte article of a 4-part post is checked as 200000 bytes. A single message
    // (count 0) is checked as 50000.
    if (!CheckSize(size * qMax(1, count)))
        return;
    auto item = std::make_unique<TSQueueItem>();
    QString url = listing->Url;
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    item->SetUrl(url + reference);
    item->LevelIn = 0;
    item->Subject = subject;
    item->Index = part;
    item->Parts = count;
    Queue->Add(std::move(item));
}

void TPNntp::SetStatus(quint8 status)
{
    if (status == psCompleted && Cyclic) {
        // A cyclic project stays open; the next pass comes after its rest.
        m_passEnded = ProjectServices().now();
        const qint64 seconds = cyclingSeconds();
        // A negative rest becomes 0. Because the timer is tied to this project, it does not fire
        // once the project is gone.
        QTimer::singleShot(std::chrono::seconds(qMax<qint64>(seconds, 0)), this, [] {
            if (Sucker)
                Sucker->StartDownloads();
        });
        // The project reports running instead of completed.
        TSProject::SetStatus(psRunning);
        return;
    }
    TSProject::SetStatus(status);
}
