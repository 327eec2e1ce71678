#pragma once

#include "contract/notifier.h"
#include "contract/plugindownload.h"

#include <QHash>
#include <QList>
#include <QString>

// A download that records what the host sets on it and answers from fields
// the test fills. It keeps the notifier it is given, as a real download
// does, and the Report... calls play the protocol plug-in's part.
class FakeDownload : public TPluginDownload
{
public:
    explicit FakeDownload(const QString &url = QString()) { Url = url; }

    QHash<QString, QString> Values;
    QString SavePath;
    QByteArray State;   // what LoadState got, and what SaveState gives
    qint64 Speed = 0;
    bool *Freed = nullptr;
    bool Freezed = false;          // made paused (AddDirectDownloadFreezed)
    TNotifier *Notifier = nullptr; // owned, as SetNotifier describes
    QList<quint8> Commands;        // every SetStatus command, in order
    QString UserName;              // what SetUser and SetPassword got
    QString UserPassword;
    // What the download reports; an empty Name gives the address.
    QString Name;
    QString TimeLeft;
    qint32 Progress = 0;
    qint32 Threads = 0;
    qint32 Duration = 0;
    qint32 SecondsLeft = 0;

    void ReportSize(qint64 size) { if (Notifier) Notifier->OnSize(size); }
    void ReportProgress(qint64 position, qint64 max) { if (Notifier) Notifier->OnProgress(position, max); }
    void ReportComplete(const QByteArray &data) { if (Notifier) Notifier->OnComplete(data); }
    void ReportValue(const QString &name, const QString &value)
    {
        if (Notifier)
            Notifier->OnSetValue(TShortText(name), TShortText(value));
    }
    void ReportLog(const QString &text) { if (Notifier) Notifier->OnLog(TShortText(text)); }
    void ReportStatus(quint8 status)
    {
        Status = status;
        if (Notifier)
            Notifier->OnStatus(status);
    }

    QString GetTimeLeft() override { return TimeLeft; }
    QString GetName() override { return Name.isEmpty() ? Url : Name; }
    qint32 GetProgress() override { return Progress; }
    qint64 GetSpeed() override { return Speed; }
    qint32 GetThreadCount() override { return Threads; }
    qint32 GetDuration() override { return Duration; }
    qint32 GetSecondsLeft() override { return SecondsLeft; }
    void SetSavePath(const QString &path) override { SavePath = path; }
    void SetUser(const QString &user) override { UserName = user; }
    void SetPassword(const QString &password) override { UserPassword = password; }
    void SetFileName(const QString &) override {}
    void SetStatus(quint8 status) override
    {
        Commands.append(status);
        Status = status;
    }
    void SetUrl(const QString &url) override { Url = url; }
    void ShowProperties() override {}
    void SetNotifier(TNotifier *notifier) override
    {
        if (notifier == Notifier)
            return;
        delete Notifier;
        Notifier = notifier;
        if (Notifier)
            Notifier->Job = this;
    }
    void SetValue(const QString &name, const QString &value) override { Values.insert(name, value); }
    QString GetValue(const QString &name) override { return Values.value(name); }
    void LoadState(const QByteArray &state) override { State = state; }
    QByteArray SaveState() override { return State; }
    QString GetLocalName(const QString &url) override { return url; }

protected:
    ~FakeDownload() override
    {
        delete Notifier;
        if (Freed)
            *Freed = true;
    }
};
