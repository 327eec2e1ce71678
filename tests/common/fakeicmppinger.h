#pragma once

#include "platform/icmppinger.h"

#include <QStringList>

// Answers only when a test says so; records the hosts it was asked for.
class FakeIcmpPinger : public IcmpPinger
{
    Q_OBJECT

public:
    using IcmpPinger::IcmpPinger;

    void ping(const QString &host, int timeoutMs = DefaultTimeoutMs) override;
    void cancel() override;

    // The pending ping ends with a reply or a failure.
    void reply(int ms);
    void fail();
    bool pending() const { return m_pending; }

    QStringList Hosts;  // every host pinged, in order
    int Cancels = 0;

private:
    bool m_pending = false;
};
