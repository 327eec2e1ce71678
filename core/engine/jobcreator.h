#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TPFtp;
class TPluginDownload;
class TPNntp;
class TPWeb;
class TSProject;

// The answers of the new-job wizard for a single download.
struct TNewDownloadJob
{
    QString Url;
    QString FileName;
    quint8 Priority = 3;
    QString Login;
    QString Password;
    // Given to an HTTP download; the proxy names go to the download of
    // their protocol.
    QString Referer;
    QString HttpProxy;
    QString FtpProxy;
};

// The proxies of one protocol in the settings, as the wizard offers them:
// "no proxy" (an empty name) first, then each by its name.
struct TProxyChoice
{
    QStringList Names;
    int Current = -1;  // the one the settings choose; -1 for none
};

// The answers every kind of project shares.
struct TNewProjectJob
{
    QString File;
    QString Name;
    QString SavePath;
    quint8 Priority = 3;
    bool SaveFiles = false;
    // Writes the limits page's answers into the project.
    std::function<void(TSProject *)> ApplyLimits;
};

// The answers web and FTP projects share.
struct TNewTransferJob : TNewProjectJob
{
    QString Username;
    QString Password;
    QString Proxy;
    QStringList AcceptFormats;
    QStringList DenyFormats;
};

struct TNewWebJob : TNewTransferJob
{
    QString Address;
    qint32 Level = -1;  // -1: unlimited
    qint32 LevelIn = -1;
    qint32 LevelOut = -1;
    QString Mask;
    bool Expert = false;
    bool RandomProxy = false;
    bool Confirm = false;
    // Seconds between downloads; unset keeps the project's own.
    std::optional<qint32> Wait;
    bool ExtractEmails = false;
};

struct TNewFtpJob : TNewTransferJob
{
    QString Address;
    qint32 Level = -1;
};

struct TNewNewsJob : TNewProjectJob
{
    // Group addresses ("news://server/group"), one start point each.
    QStringList Groups;
    bool ExtractNewsLinks = false;
    bool CollectEmails = false;
    bool Binaries = false;
    bool Cyclic = false;
};

// Turns the new-job wizard's answers into the job: a download added and
// set up, or a project added to the open ones, written to its file and
// started. What goes wrong is told to the user.
class TSJobCreator
{
public:
    // Runs once a new project is written and before the first pass: the
    // main window shows its projects.
    std::function<void()> ShowProjects;

    // The project name an address suggests: "http://www.example.com/a/"
    // gives "example"; always one safe path component (maybe empty).
    static QString ProjectNameFromUrl(const QString &url);

    // The proxies of kind ("Http", "Ftp"); none when the settings list
    // none of that kind.
    static std::optional<TProxyChoice> Proxies(const QString &kind);

    // Null when no protocol plug-in takes the address.
    TPluginDownload *CreateDownload(const TNewDownloadJob &job);
    TPWeb *CreateWeb(const TNewWebJob &job);
    TPFtp *CreateFtp(const TNewFtpJob &job);
    TPNntp *CreateNews(const TNewNewsJob &job);

private:
    bool saveAndStart(TSProject *project);
};
