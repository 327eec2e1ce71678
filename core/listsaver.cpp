/*
 * Collects change flags from the Changed methods and the observer callbacks, and drives one
 * single-shot timer whose step, flushDue, writes either the settings document or only the
 * plug-ins' lists. A settings write also clears the lists flag, because it writes them as well. It
 * then sets the earliest time the timer may write settings again. Until that time the timer keeps
 * writing the lists alone and re-arms itself for the rest of the wait. Flush and Cancel stop the
 * timer and reset its interval, since a joined project starts it at zero.
 */
#include "core/listsaver.h"

#include "contract/plugindownload.h"

#include <algorithm>
#include <utility>

TListSaver::TListSaver(std::function<void()> saveDownloads, std::function<void()> saveSettings)
    : m_saveDownloads(std::move(saveDownloads)), m_saveSettings(std::move(saveSettings))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { flushDue(); });
    m_clock.start();
}

TListSaver::~TListSaver() = default;

void TListSaver::schedule()
{
    // Not put off by later changes: a steady stream of adds still gets
    // written every DelayMs.
    if (!m_timer.isActive())
        m_timer.start();
}

void TListSaver::DownloadsChanged()
{
    m_downloads = true;
    schedule();
}

void TListSaver::ProjectsChanged(bool joined)
{
    m_settings = true;
    if (joined) {
        m_settingsUrgent = true;
        m_timer.start(0);
        return;
    }
    schedule();
}

void TListSaver::SettingsChanged()
{
    m_settings = true;
    schedule();
}

qint64 TListSaver::now() const
{
    return Clock ? Clock() : m_clock.elapsed();
}

void TListSaver::writeSettings()
{
    m_settings = false;
    m_settingsUrgent = false;
    // The settings write takes the plug-ins' lists with it.
    m_downloads = false;
    if (!m_saveSettings)
        return;
    const qint64 start = now();
    m_saveSettings();
    const qint64 end = now();
    // Example: a write from 100 to 150 ms on Clock keeps the timer from writing settings before
    // 150 + 4 × 50 = 350. A clock that went back counts as a write of zero length.
    m_settingsNotBefore = end + SpacingFactor * std::max<qint64>(end - start, 0);
}

void TListSaver::Flush()
{
    m_timer.stop();
    m_timer.setInterval(DelayMs);
    if (m_settings)
        writeSettings();
    else if (std::exchange(m_downloads, false) && m_saveDownloads)
        m_saveDownloads();
}

void TListSaver::flushDue()
{
    m_timer.setInterval(DelayMs);
    // An urgent write, from a joined project, ignores the spacing. Flush ignores it too.
    if (m_settings && (m_settingsUrgent || now() >= m_settingsNotBefore)) {
        writeSettings();
        return;
    }
    if (std::exchange(m_downloads, false) && m_saveDownloads)
        m_saveDownloads();
    // The settings wait for their turn; the lists meanwhile go on being
    // written every DelayMs.
    if (m_settings)
        m_timer.start(int(std::clamp<qint64>(m_settingsNotBefore - now(), 1, DelayMs)));
}

void TListSaver::Cancel()
{
    m_timer.stop();
    m_timer.setInterval(DelayMs);
    m_settings = false;
    m_settingsUrgent = false;
    m_downloads = false;
}

void TListSaver::downloadAdded(TPluginDownload *download, qint64 serial)
{
    // A project's downloads are not in the plug-ins' lists, so only the user's own downloads are
    // followed, by serial.
    if (!download || download->Project)
        return;
    m_own.insert(serial);
    DownloadsChanged();
}

void TListSaver::downloadStatus(TPluginDownload *, qint64 serial, quint8)
{
    // Statuses of unfollowed serials, and removals of them, cause no write.
    if (m_own.contains(serial))
        DownloadsChanged();
}

void TListSaver::downloadRemoved(qint64 serial)
{
    if (m_own.remove(serial))
        DownloadsChanged();
}
