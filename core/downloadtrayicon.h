#pragma once

#include <QString>

#include <functional>

// The tray icon that follows one running download. The user interface
// supplies the real icon through WindowServices, with the main window's
// download tray menu acting on that download; this base is the stand-in
// that shows nothing.
class DownloadTrayIcon
{
public:
    enum Button { LeftButton, RightButton };

    virtual ~DownloadTrayIcon();

    virtual void setHint(const QString &hint);
    // A resource (":/" + name) or an icon file; only called when it changes.
    virtual void setImage(const QString &source);
    virtual void setOnClick(std::function<void(Button)> handler);
    // Shows the icon in the tray.
    virtual void activate();
};
