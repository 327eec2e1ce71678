#include "core/listsaver.h"

#include "contract/plugindownload.h"

#include <utility>

TListSaver::TListSaver(std::function<void()> saveDownloads, std::function<void()> saveSettings)
    : m_saveDownloads(std::move(saveDownloads)), m_saveSettings(std::move(saveSettings))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Flush(); });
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

void TListSaver::ProjectsChanged()
{
    m_settings = true;
    schedule();
}

void TListSaver::Flush()
{
    m_timer.stop();
    const bool settings = std::exchange(m_settings, false);
    const bool downloads = std::exchange(m_downloads, false);
    if (settings) {
        if (m_saveSettings)
            m_saveSettings();
    } else if (downloads && m_saveDownloads) {
        m_saveDownloads();
    }
}

void TListSaver::Cancel()
{
    m_timer.stop();
    m_settings = false;
    m_downloads = false;
}

void TListSaver::downloadAdded(TPluginDownload *download, qint64 serial)
{
    if (!download || download->Project)
        return;
    m_own.insert(serial);
    DownloadsChanged();
}

void TListSaver::downloadStatus(TPluginDownload *, qint64 serial, quint8)
{
    if (m_own.contains(serial))
        DownloadsChanged();
}

void TListSaver::downloadRemoved(qint64 serial)
{
    if (m_own.remove(serial))
        DownloadsChanged();
}
