#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class TSucker;

// Interception of addresses the browser side hands over: applies the
// monitoring settings, asks the user about an address already known, adds
// the download and blocks banner images that match the ad filters. Owned by
// the controller, whose settings, plug-ins, history and windows it uses at
// the time of each call.
class TSInterceptor
{
public:
    explicit TSInterceptor(TSucker &owner);

    TSInterceptor(const TSInterceptor &) = delete;
    TSInterceptor &operator=(const TSInterceptor &) = delete;

    // Text is an address, or a context-menu text: "!" image to filter, "#"
    // page and link, "$" link list of a page. Answers InterceptResult.
    enum InterceptResult { NotTaken = 0, Taken = 1, Blocked = 2 };
    int Intercept(const QString &Text);
    void AddUrls(const QString &Text);
    bool IsSupportedUrl(const QString &Url) const;
    bool IsMonitoredExtension(const QString &Ext) const;

    // The clock of the repeat guard; tests set it.
    std::function<QDateTime()> InterceptClock;
    // The same address again within this time is refused unasked.
    static constexpr qint64 RepeatGuardMs = 5000;

private:
    TSucker &m_owner;
};
