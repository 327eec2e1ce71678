#pragma once

#include "core/downloadobserver.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <functional>

// Writes the lists a crash must not take soon after they change, instead of
// at the next periodic save or at exit: the protocol plug-ins' download
// lists when a download of the user's own (not a project's) is added,
// changes status or goes, and the settings with the index of open projects
// when a project opens or closes. Every change within DelayMs of the first
// one goes into the same write, so a burst of adds costs one save. The
// writers themselves replace their files whole (temporary file, rename).
//
// A status change counts because a download that starts claims its local
// file: a list written before would let the next start take the partial
// file for someone else's and save beside it. The plug-ins that keep a list
// record each such claim themselves, in one short append before the
// transfer starts, so a start waits for the next write like any change:
// writing the whole list at every start made a long list of small files
// cost its length again for each of them.
//
// The history and the categories live in the settings document too. A
// long history makes that write cost: after each settings write the next
// waits at least SpacingFactor times as long as it took, so a crawl that
// finishes hundreds of files a second spends a bounded share of its time
// on it. A project joining the list is written at the next turn of the
// event loop: one handed over just before a crash is reopened.
class TListSaver : public DownloadObserver
{
public:
    // saveDownloads writes the plug-ins' lists, saveSettings the settings
    // document (which writes the plug-ins' lists too).
    TListSaver(std::function<void()> saveDownloads, std::function<void()> saveSettings);
    ~TListSaver() override;

    TListSaver(const TListSaver &) = delete;
    TListSaver &operator=(const TListSaver &) = delete;

    // The longest a change waits for its write.
    static constexpr int DelayMs = 1000;

    void DownloadsChanged();
    // joined: a project joined the list; it is written without delay.
    void ProjectsChanged(bool joined = false);
    // The history or the categories changed.
    void SettingsChanged();
    // Writes what waits at once; nothing when nothing waits.
    void Flush();
    // Forgets what waits: the exit writes everything anyway.
    void Cancel();
    bool Pending() const { return m_downloads || m_settings; }

    // A settings write waits this many times the length of the last one.
    static constexpr int SpacingFactor = 4;
    // Milliseconds on a clock that never goes back; tests set their own.
    std::function<qint64()> Clock;

    void downloadAdded(TPluginDownload *download, qint64 serial) override;
    void downloadStatus(TPluginDownload *download, qint64 serial, quint8 status) override;
    void downloadRemoved(qint64 serial) override;

private:
    void schedule();
    qint64 now() const;
    // The timer's step: what is due is written, a held settings write
    // waits for its turn.
    void flushDue();
    void writeSettings();

    std::function<void()> m_saveDownloads;
    std::function<void()> m_saveSettings;
    QTimer m_timer;
    bool m_downloads = false;
    bool m_settings = false;
    // Written at the next turn, whatever the spacing.
    bool m_settingsUrgent = false;
    // No settings write from the timer before this time (Clock).
    qint64 m_settingsNotBefore = 0;
    QElapsedTimer m_clock;
    // The serial ids of the followed downloads that belong to no project:
    // only those are in the plug-ins' lists.
    QSet<qint64> m_own;
};
