#pragma once

#include "contract/notifier.h"

#include <QString>
#include <QStringList>

#include <memory>

class DownloadTrayIconInterface;
class TSucker;

// Follows one download the controller made or took over (single downloads,
// and those plug-ins add for themselves): history, sounds, hints, the
// per-download tray icon, statistics and the next scheduling pass. The
// download owns it (TNotifier); its tray icon goes with it.
class TSHostNotifier : public TNotifier
{
public:
    explicit TSHostNotifier(TSucker *controller);
    ~TSHostNotifier() override;

    // Shown while the download runs with the setting ShowDownloadsTray on.
    std::unique_ptr<DownloadTrayIconInterface> TrayIcon;
    // The image resource or skin file last shown in TrayIcon.
    QString LastIcon;

    void OnDate(TDateTime Date) override;
    void OnSize(qint64 Size) override;
    void OnProgress(qint64 Position, qint64 Max) override;
    void OnData(qint64 Count) override;
    void OnComplete(const QByteArray &Data) override;
    void OnStatus(quint8 Status) override;
    void OnSetValue(const TShortText &Name, const TShortText &Value) override;
    void OnLog(const TShortText &Text) override;

    // The download's name as lists and hints show it.
    static QString DisplayName(TPluginDownload *download);
    // The built-in tray image for a percentage: "DOWN000" to "DOWN100".
    static QString TrayImageName(int percent);
    // The image file of a skin folder (ending in "/") for a percentage: the
    // plain number first, then three-digit numbers counting down; empty
    // when the skin has none.
    static QString TraySkinImage(const QString &folder, int percent);
    // Schemes a redirect of an HTTP download may lead to as a new download;
    // redirects within HTTP and HTTPS the HTTP plug-in follows itself.
    static const QStringList RedirectSchemes;

private:
    void downloadDone();
    void showTrayIcon(bool running);
    void updateTrayImage();
    void followRedirect(const QString &url);

    TSucker *m_controller;
    // Cleared when the notifier goes: a question asked while a download
    // finishes runs the event loop, and the user may delete the download.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
