/*
 * Every method does nothing, so a subclass overrides only what it needs.
 */
#include "core/downloadtrayicon.h"

DownloadTrayIcon::~DownloadTrayIcon() = default;

void DownloadTrayIcon::setHint(const QString &) {}
void DownloadTrayIcon::setImage(const QString &) {}
void DownloadTrayIcon::setOnClick(std::function<void(Button)>) {}
void DownloadTrayIcon::activate() {}
