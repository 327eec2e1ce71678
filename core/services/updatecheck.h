#pragma once

#include "contract/notifier.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class TOptions;
class TPluginDownload;
struct TDownloadOptions;

// What the update check reaches in the rest of the program; the controller
// connects it. Unset hooks do nothing (and a check cannot start without
// StartDirectDownload).
struct TUpdateHost
{
    TOptions *Options = nullptr;
    // Starts a download kept in memory whose content goes to the notifier;
    // the download takes the notifier over. Null when none could be made, in
    // which case the notifier is still the caller's.
    std::function<TPluginDownload *(const QString &url, TNotifier *notifier)> StartDirectDownload;
    std::function<bool(const QString &question)> Ask;
    std::function<void(const QString &text)> ShowMessage;
    // The prompting add step and the scheduling pass.
    std::function<void(const QString &url, const TDownloadOptions &options)> AddDownloadPrompt;
    std::function<void()> StartDownloads;
    // Writes the settings file.
    std::function<void()> SaveOptions;
    std::function<void(const QString &text)> Log;
    // The current date and time; the system clock when unset.
    std::function<QDateTime()> Now;
};

// The process-wide hooks of the update check.
TUpdateHost &UpdateHost();

// Asks the update service whether a newer build exists, unless a check is
// already running. Manual: the user asked, so "nothing new" is said too.
void CheckForUpdate(bool Manual);

// Follows the download of the update answer. At most one exists; it is the
// running check.
class TAutoUpdaterNotifier : public TNotifier
{
public:
    explicit TAutoUpdaterNotifier(bool manual);
    ~TAutoUpdaterNotifier() override;

    bool Manual = false;

    // The running check's notifier; null when none runs.
    static TAutoUpdaterNotifier *Current();

    void OnDate(TDateTime) override {}
    // An answer that grows past the cap is stopped rather than kept.
    void OnSize(qint64 Size) override;
    void OnProgress(qint64, qint64) override {}
    void OnData(qint64 Count) override;
    void OnComplete(const QByteArray &Data) override;
    // A finished, stopped or failed download ends the check, so the next
    // one may start even while the plug-in keeps the download.
    void OnStatus(quint8 Status) override;
    void OnSetValue(const TShortText &, const TShortText &) override {}
    void OnLog(const TShortText &) override {}

    // The check ends without an answer: logged with the reason, and told to
    // the user who asked for it.
    void fail(const QString &reason);

private:
    void end();
    void reportFailure(const QString &reason);
    // False when the answer could not be used; nothing is recorded then.
    bool readAnswer(const QByteArray &Data);
    void refuseIfTooLarge(qint64 size);

    qint64 m_received = 0;
    bool m_ended = false;
};

// The Mode of a direct download made for the program's or a plug-in's own use.
inline constexpr qint32 DirectDownloadMode = 5;
// The build this program is; the service announces a higher one when a
// newer setup exists.
inline constexpr qint64 ProgramBuild = 9;
// The answer is a few lines of XML; anything larger is not read.
inline constexpr qint64 UpdateAnswerCap = 64 * 1024;
// Where the address of the update service is kept: a value of the plug-ins
// area, so it survives a save; the maker's address when unset.
inline constexpr const char *UpdateSection = "Update";
inline constexpr const char *UpdateUrlValue = "Url";
QString UpdateAddress(const TOptions *options);

class TPlugins;
// The update check's download of url: kept in memory, made by the protocol
// plug-in of its scheme as a direct download of the program's own, marked as
// a background check (one try, outside the user's connections and counts),
// handed the notifier and started. Null (the notifier still the caller's)
// when no plug-in serves the scheme.
TPluginDownload *StartInMemoryDownload(TPlugins *plugins, const QString &url, TNotifier *notifier);
