#pragma once

#include "contract/notifier.h"
#include "contract/plugindownload.h"

#include <QHash>
#include <QString>

#include <memory>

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
    // What the download reports; an empty Name gives the address.
    QString Name;
    QString TimeLeft;
    qint32 Progress = 0;
    qint32 Threads = 0;
    qint32 Duration = 0;
    qint32 SecondsLeft = 0;
    // Off, a notifier handed over is deleted at once; on, the download
    // keeps it as real downloads do, until it is replaced or the download
    // is freed.
    bool KeepNotifier = false;
    std::unique_ptr<TNotifier> Notifier;

    QString GetTimeLeft() override { return TimeLeft; }
    QString GetName() override { return Name.isEmpty() ? Url : Name; }
    qint32 GetProgress() override { return Progress; }
    qint64 GetSpeed() override { return Speed; }
    qint32 GetThreadCount() override { return Threads; }
    qint32 GetDuration() override { return Duration; }
    qint32 GetSecondsLeft() override { return SecondsLeft; }
    void SetSavePath(const QString &path) override { SavePath = path; }
    void SetUser(const QString &) override {}
    void SetPassword(const QString &) override {}
    void SetFileName(const QString &) override {}
    void SetStatus(quint8 status) override { Status = status; }
    void SetUrl(const QString &url) override { Url = url; }
    void ShowProperties() override {}
    void SetNotifier(TNotifier *notifier) override
    {
        if (!KeepNotifier) {
            delete notifier;
            return;
        }
        if (notifier)
            notifier->Job = this;
        Notifier.reset(notifier);
    }
    void SetValue(const QString &name, const QString &value) override { Values.insert(name, value); }
    QString GetValue(const QString &name) override { return Values.value(name); }
    void LoadState(const QByteArray &state) override { State = state; }
    QByteArray SaveState() override { return State; }
    QString GetLocalName(const QString &url) override { return url; }

protected:
    ~FakeDownload() override
    {
        Notifier.reset();
        if (Freed)
            *Freed = true;
    }
};
