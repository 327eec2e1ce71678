#pragma once

#include <QString>

#include <functional>

// The tray icon that follows one running download, as the controller's
// notifier drives it. The windows supply it through
// WindowServices::createDownloadTrayIcon, with the main window's download
// tray menu acting on that download; a program without windows has
// HeadlessDownloadTrayIcon.
class DownloadTrayIconInterface
{
public:
    enum Button { LeftButton, RightButton };

    virtual ~DownloadTrayIconInterface() = default;

    virtual void setHint(const QString &hint) = 0;
    // A resource (":/" + name) or an icon file; only called when it changes.
    virtual void setImage(const QString &source) = 0;
    virtual void setOnClick(std::function<void(Button)> handler) = 0;
    // Shows the icon in the tray.
    virtual void activate() = 0;
};
