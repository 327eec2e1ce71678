/*
 * A ping stays pending until a test calls reply or fail, each emitting only once; cancel counts
 * only pings still pending.
 */
#include "common/fakeicmppinger.h"

void FakeIcmpPinger::ping(const QString &host, int)
{
    Hosts.append(host);
    m_pending = true;
}

void FakeIcmpPinger::cancel()
{
    if (m_pending)
        ++Cancels;
    m_pending = false;
}

void FakeIcmpPinger::reply(int ms)
{
    if (!m_pending)
        return;
    m_pending = false;
    emit replied(ms);
}

void FakeIcmpPinger::fail()
{
    if (!m_pending)
        return;
    m_pending = false;
    emit failed();
}
