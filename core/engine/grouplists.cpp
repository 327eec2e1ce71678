/*
 * Lists the configured news servers, finds and searches their group-list files, and drives one
 * group-list download at a time. TSGroupLists holds the running notifier in Notifier, and the
 * notifier points back through Owner. Each side clears the other's link when it goes.
 * StartDownload cancels any running download first, and the notifier reports the outcome through
 * the window services even after its owner has let go.
 */
#include "core/engine/grouplists.h"

#include "base/programfolder.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "core/options.h"
#include "core/sivano.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"

TSGroupListNotifier::TSGroupListNotifier(TSGroupLists *owner)
    : TGroupListNotifier(48)
    , Owner(owner)
{
}

TSGroupListNotifier::~TSGroupListNotifier()
{
    // Clears the owner's pointer only if it still names this notifier, so a newer download's
    // notifier is left in place.
    if (Owner && Owner->Notifier == this)
        Owner->Notifier = nullptr;
}

void TSGroupListNotifier::ListFailed()
{
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(Strings::NewErrorList2 + QStringLiteral("\r\n") + LinesText());
}

void TSGroupListNotifier::GroupsDownloaded(qint64 count)
{
    if (Sucker && Sucker->Windows)
        Sucker->Windows->showMessage(Strings::formatText(Strings::GroupDownloaded, {QString::number(count)}));
}

TSGroupLists::~TSGroupLists()
{
    CancelDownload();
}

QStringList TSGroupLists::Servers()
{
    QStringList names;
    const XmlElement *hosts = Sucker && Sucker->Options ? Sucker->Options->FindSection(QStringLiteral("NntpHosts"))
                                                        : nullptr;
    if (hosts) {
        for (const XmlElement *host : hosts->children())
            names.append(host->attribute(QStringLiteral("Name")));
    }
    return names;
}

QString TSGroupLists::ListFile(const QString &server)
{
    if (!Sucker || server.isEmpty())
        return QString();
    const XmlElement *hosts = Sucker->Options->FindSection(QStringLiteral("NntpHosts"));
    const QString configured = hosts ? GroupListSearch::hostFile(*hosts, server) : QString();
    const QString programFolder = ProgramFolder::path();
    return GroupListSearch::locateFile(
        configured, {programFolder, TSUtils::GetSpoolDir(Sucker->Options->GetStr(optNntpSpool), programFolder)});
}

TSGroupLists::TSearchResult TSGroupLists::Search(const QString &file, const QStringList &terms, bool filterLowTraffic,
                                                 bool filterHighTraffic, std::function<bool(qint64, qint64)> progress)
{
    // Empty terms are dropped because an empty term would match every name. With no terms left,
    // Matches is false for every name.
    QStringList lower;
    for (const QString &term : terms) {
        if (!term.isEmpty())
            lower.append(term.toLower());
    }
    GroupListSearch search;
    search.FilterLowTraffic = filterLowTraffic;
    search.FilterHighTraffic = filterHighTraffic;
    // The lambda holds lower by reference and is only called inside runFile below, while lower
    // still exists.
    search.Matches = [&lower](const QString &name) {
        for (const QString &term : lower) {
            if (name.contains(term))
                return true;
        }
        return false;
    };
    search.Progress = std::move(progress);
    TSearchResult result;
    result.Opened = search.runFile(file);
    result.LimitReached = search.LimitReached();
    result.Groups = std::move(search.Groups);
    return result;
}

QString TSGroupLists::GroupAddress(const QString &server, const QString &group)
{
    return QStringLiteral("news://") + server + QLatin1Char('/') + group;
}

bool TSGroupLists::StartDownload(const QString &server, TGroupListNotifier::TListAction action)
{
    CancelDownload();
    auto *notifier = new TSGroupListNotifier(this);
    Notifier = notifier;
    // Start frees the notifier when no download results.
    if (TGroupListNotifier::Start(SivanoCore, server, action, notifier))
        return true;
    // Start has already freed the notifier in this case, so only the pointer is dropped.
    Notifier = nullptr;
    return false;
}

void TSGroupLists::CancelDownload()
{
    // Both links are cut before StopDownload. If the stop frees the notifier, its destructor then
    // finds no owner to touch.
    TSGroupListNotifier *notifier = Notifier;
    Notifier = nullptr;
    if (!notifier)
        return;
    notifier->Owner = nullptr;
    notifier->StopDownload();
}
