#include "core/engine/jobcreator.h"

#include "base/utils.h"
#include "base/xmldocument.h"
#include "contract/plugindownload.h"
#include "contract/shorttext.h"
#include "core/downloadadder.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace {

// The name for an authority ("login@host:port") whose host is an IP address:
// the address without login and port; a v6 address loses its brackets and
// its colons become "_" so that it stays a plain folder name. Empty for a
// host name.
QString ipAddressName(const QString &authority)
{
    QString host = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    QHostAddress address;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QString();
        host = host.mid(1, close - 1);
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return QString();
        return host.replace(QLatin1Char(':'), QLatin1Char('_'));
    }
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        host.truncate(colon);
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    return host;
}

} // namespace

QString TSJobCreator::ProjectNameFromUrl(const QString &url)
{
    QString name = url;
    const auto removeFirst = [&name](QLatin1StringView prefix) {
        const qsizetype at = name.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.remove(at, prefix.size());
        return at >= 0;
    };
    // "https://" stands where "http://" is looked for.
    if (!removeFirst(QLatin1StringView("https://")))
        removeFirst(QLatin1StringView("http://"));
    removeFirst(QLatin1StringView("www."));
    removeFirst(QLatin1StringView("ftp://"));
    removeFirst(QLatin1StringView("ftp."));
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        name.truncate(slash);
    // A login in the address ("user:password@") is no part of the name: it
    // would be shown and become a folder name on disk.
    const qsizetype at = name.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        name.remove(0, at + 1);
        removeFirst(QLatin1StringView("www."));
        removeFirst(QLatin1StringView("ftp."));
    }
    // An IP address has no domain ending to drop.
    const QString address = ipAddressName(name);
    if (!address.isEmpty())
        return TSUtils::safePathComponent(address);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return TSUtils::safePathComponent(name);
}

std::optional<TProxyChoice> TSJobCreator::Proxies(const QString &kind)
{
    const XmlElement *proxies = Sucker && Sucker->Options ? Sucker->Options->FindSection(QStringLiteral("Proxies"))
                                                          : nullptr;
    const XmlElement *list = proxies ? proxies->child(kind) : nullptr;
    if (!list)
        return std::nullopt;
    // Projects and "Current" name a proxy by its "Name".
    TProxyChoice choice;
    choice.Names.append(QString());
    for (const XmlElement *proxy : list->children())
        choice.Names.append(proxy->attribute(QStringLiteral("Name")));
    choice.Current = int(choice.Names.indexOf(list->attribute(QStringLiteral("Current"))));
    return choice;
}

TPluginDownload *TSJobCreator::CreateDownload(const TNewDownloadJob &job)
{
    if (!Sucker)
        return nullptr;
    TPluginDownload *download = Sucker->DownloadAdder().AddDownload(job.Url, QString(), nullptr, {}, nullptr);
    if (!download) {
        Sucker->Windows->showMessage(Strings::formatText(Strings::NewNoPlugin, {job.Url}));
        return nullptr;
    }
    download->SetFileName(QString::fromUtf8(cutUtf8(job.FileName.toUtf8())));
    download->Priority = job.Priority;
    download->SetUser(job.Login);
    download->SetPassword(job.Password);
    if (download->Kind == dkHttp) {
        download->SetValue(QStringLiteral("referer"), job.Referer);
        download->SetValue(QStringLiteral("proxy"), job.HttpProxy);
    } else if (download->Kind == dkFtp) {
        download->SetValue(QStringLiteral("proxy"), job.FtpProxy);
    }
    Sucker->StartDownloads();
    return download;
}

namespace {

// The answers web and FTP projects share, limits included.
template <class Project>
void fillTransfer(Project *project, const TNewTransferJob &job)
{
    project->SaveFiles = job.SaveFiles;
    project->SavePath = job.SavePath;
    project->SetPriority(job.Priority);
    project->Username = job.Username;
    project->Password = job.Password;
    project->Proxy = job.Proxy;
    if (job.ApplyLimits)
        job.ApplyLimits(project);
    project->AcceptFormats = job.AcceptFormats;
    project->DenyFormats = job.DenyFormats;
}

} // namespace

TPWeb *TSJobCreator::CreateWeb(const TNewWebJob &job)
{
    if (!Sucker)
        return nullptr;
    auto *project = static_cast<TPWeb *>(Sucker->Projects->AddWeb());
    project->File = job.File;
    project->Name = job.Name;
    project->RandomProxy = job.RandomProxy;
    project->Confirm = job.Confirm;
    if (job.Wait)
        project->Wait = *job.Wait;
    TWStartPoint *start = project->StartPoints->AddWeb();
    start->Address = job.Address;
    start->Level = job.Level;
    start->LevelIn = job.LevelIn;
    start->LevelOut = job.LevelOut;
    start->Mask = job.Mask;
    start->Expert = job.Expert;
    start->Status = 1;
    // The links handler is always there: "extract links" only counts for
    // the wizard's check.
    project->AddLinksHandler();
    if (job.ExtractEmails)
        project->AddEmailHandler();
    fillTransfer(project, job);
    saveAndStart(project);
    return project;
}

TPFtp *TSJobCreator::CreateFtp(const TNewFtpJob &job)
{
    if (!Sucker)
        return nullptr;
    auto *project = static_cast<TPFtp *>(Sucker->Projects->AddFtp());
    project->File = job.File;
    project->Name = job.Name;
    TFStartPoint *start = project->StartPoints->AddFtp();
    start->Address = job.Address;
    start->Level = job.Level;
    start->Status = 1;
    // The file list is always collected; "list files" only counts for the
    // wizard's check.
    project->AddLinksHandler();
    project->AddFilesHandler();
    fillTransfer(project, job);
    saveAndStart(project);
    return project;
}

TPNntp *TSJobCreator::CreateNews(const TNewNewsJob &job)
{
    if (!Sucker)
        return nullptr;
    auto *project = static_cast<TPNntp *>(Sucker->Projects->AddNntp());
    project->File = job.File;
    project->Name = job.Name;
    // Every chosen group counts, ticked or not.
    for (const QString &group : job.Groups) {
        TNStartPoint *start = project->StartPoints->AddNntp();
        start->Address = group;
        start->Status = 1;
    }
    if (job.ExtractNewsLinks)
        project->AddNewsLinksHandler();
    if (job.CollectEmails)
        project->AddEmailHandler();
    project->Binaries = job.Binaries;
    project->SaveFiles = job.SaveFiles;
    project->SavePath = job.SavePath;
    project->Cyclic = job.Cyclic;
    project->SetPriority(job.Priority);
    if (job.ApplyLimits)
        job.ApplyLimits(project);
    saveAndStart(project);
    return project;
}

bool TSJobCreator::saveAndStart(TSProject *project)
{
    Sucker->DoProjectAdded(project);
    project->SetStatus(psWaiting);
    QString error;
    const bool saved = project->SaveToFile(QString(), &error);
    if (!saved)
        Sucker->Windows->showMessage(project->File + QStringLiteral(": ") + error);
    if (saved && project->TypeName() == QLatin1String("Nntp")) {
        // The news plug-in's list of fetched messages of an older project
        // of that file must not carry over.
        const QFileInfo file(project->File);
        QFile::remove(file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".spl"));
    }
    if (ShowProjects)
        ShowProjects();
    Sucker->StartDownloads();
    return saved;
}
