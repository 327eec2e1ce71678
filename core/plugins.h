#pragma once

#include <QString>

class TSivanoCore;

// Stand-in until the plug-in host lands: loads nothing, answers zero.
class TPlugins
{
public:
    explicit TPlugins(TSivanoCore *core);
    ~TPlugins();

    void StopAll();
    void Idle();
    void SendMessage(const QString &message, const QString &value);
    qint64 GetSpeed() const;
    int GetActiveCount() const;
    int GetPendingCount() const;
};
