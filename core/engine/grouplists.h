#pragma once

#include "base/grouplistsearch.h"
#include "contract/grouplistnotifier.h"

#include <QString>
#include <QStringList>

#include <functional>

class TSGroupLists;

// Follows a group-list download of TSGroupLists and tells the user how it
// ended. Once its owner lets go (Owner cleared, or the owner gone) it still
// reports, without touching the owner.
class TSGroupListNotifier : public TGroupListNotifier
{
public:
    explicit TSGroupListNotifier(TSGroupLists *owner);
    ~TSGroupListNotifier() override;

    TSGroupLists *Owner = nullptr;

protected:
    void ListFailed() override;
    void GroupsDownloaded(qint64 count) override;
};

// A news server's group list as the new-job wizard uses it: where its file
// is, the groups of it a search asks for, and a new copy downloaded from the
// server. At most one download runs for an owner; the owner lets go of it
// when it goes.
class TSGroupLists
{
public:
    TSGroupLists() = default;
    ~TSGroupLists();

    TSGroupLists(const TSGroupLists &) = delete;
    TSGroupLists &operator=(const TSGroupLists &) = delete;

    // The names of the news servers in the settings, in their order.
    static QStringList Servers();

    // The group-list file of server: the one its settings name, or one of
    // that name in the program folder or the news spool. Empty when there
    // is none yet.
    static QString ListFile(const QString &server);

    // The groups of file whose names hold one of terms, letter case
    // ignored, through the traffic filters. progress is told the position
    // as the search goes; false from it ends the search.
    struct TSearchResult
    {
        bool Opened = false;
        QList<GroupListEntry> Groups;  // in file order
        bool LimitReached = false;
    };
    static TSearchResult Search(const QString &file, const QStringList &terms, bool filterLowTraffic,
                                bool filterHighTraffic, std::function<bool(qint64, qint64)> progress);

    // The address a project's start point takes for a group of server.
    static QString GroupAddress(const QString &server, const QString &group);

    // Starts the download of server's list (a running one is let go
    // first); false when no download resulted.
    bool StartDownload(const QString &server, TGroupListNotifier::TListAction action);
    // Lets go of the running download and stops it.
    void CancelDownload();

    // The running download's notifier, or null.
    TSGroupListNotifier *Notifier = nullptr;
};
