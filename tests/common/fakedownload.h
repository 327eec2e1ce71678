#pragma once

#include "contract/notifier.h"
#include "contract/plugindownload.h"

#include <QHash>
#include <QString>

// A download that records what the host sets on it and answers from fields
// the test fills.
class FakeDownload : public TPluginDownload
{
public:
    explicit FakeDownload(const QString &url = QString()) { Url = url; }

    QHash<QString, QString> Values;
    QString SavePath;
    QByteArray State;   // what LoadState got, and what SaveState gives
    qint64 Speed = 0;
    bool *Freed = nullptr;

    QString GetTimeLeft() override { return QString(); }
    QString GetName() override { return Url; }
    qint32 GetProgress() override { return 0; }
    qint64 GetSpeed() override { return Speed; }
    qint32 GetThreadCount() override { return 0; }
    qint32 GetDuration() override { return 0; }
    qint32 GetSecondsLeft() override { return 0; }
    void SetSavePath(const QString &path) override { SavePath = path; }
    void SetUser(const QString &) override {}
    void SetPassword(const QString &) override {}
    void SetFileName(const QString &) override {}
    void SetStatus(quint8 status) override { Status = status; }
    void SetUrl(const QString &url) override { Url = url; }
    void ShowProperties() override {}
    void SetNotifier(TNotifier *notifier) override { delete notifier; }
    void SetValue(const QString &name, const QString &value) override { Values.insert(name, value); }
    QString GetValue(const QString &name) override { return Values.value(name); }
    void LoadState(const QByteArray &state) override { State = state; }
    QByteArray SaveState() override { return State; }
    QString GetLocalName(const QString &url) override { return url; }

protected:
    ~FakeDownload() override
    {
        if (Freed)
            *Freed = true;
    }
};
