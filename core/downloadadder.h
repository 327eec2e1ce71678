#pragma once

#include <QString>
#include <QStringList>

class TPluginDownload;
class TSProject;
class TSucker;
struct TDownloadOptions;

// Adds downloads: a download is made by the protocol plug-in of its scheme,
// set up from the caller's options and values, and followed by a host
// notifier (TSHostNotifier); the add-download dialog asks the user first
// when prompting is on. Owned by the controller, whose settings, plug-ins
// and windows it uses at the time of each call.
class TSDownloadAdder
{
public:
    explicit TSDownloadAdder(TSucker &owner);

    TSDownloadAdder(const TSDownloadAdder &) = delete;
    TSDownloadAdder &operator=(const TSDownloadAdder &) = delete;

    TPluginDownload *CreateDownload(const QString &Url);
    // Values: one "name=value" line per named value for the download.
    TPluginDownload *AddDownload(const QString &Url, const QString &Referer, const TDownloadOptions *Options,
                                 const QStringList &Values, TSProject *Project);
    // Adds through the add-download dialog unless prompting is off or
    // Values holds "noprompt". Options, when given, carries a batch's
    // shared answer (Remember) and its end (Cancel) from one call to the
    // next.
    TPluginDownload *AddDownloadPrompt(const QString &Url, const QString &Referer, TDownloadOptions *Options,
                                       const QStringList &Values, const QString &FileName = QString());
    // A download a plug-in made for itself joins the ones followed.
    void AddedDownload(TPluginDownload *Download);

    // The local file for an address in folder; the name from the address is
    // one safe component that stays inside folder.
    static QString LocalFileFor(const QString &folder, const QString &url);

private:
    TSucker &m_owner;
};
