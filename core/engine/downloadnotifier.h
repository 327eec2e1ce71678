#pragma once

#include "contract/notifier.h"

#include <QPointer>

#include <functional>

class TSProject;

// Follows one download a project made: the date and size filters, the bytes
// received, the finished content and the status changes go to the project.
// The download owns it. Project is a guarded pointer: once the project is
// gone the callbacks do nothing, and the filters refuse.
class TDownloadNotifier : public TNotifier
{
public:
    explicit TDownloadNotifier(TSProject *project);

    QPointer<TSProject> Project;
    quint8 LastStatus = 0;

    void OnDate(TDateTime Date) override;
    void OnSize(qint64 Size) override;
    void OnProgress(qint64 Position, qint64 Max) override;
    void OnData(qint64 Count) override;
    void OnComplete(const QByteArray &Data) override;
    void OnStatus(quint8 Status) override;
    void OnSetValue(const TShortText &Name, const TShortText &Value) override;
    void OnLog(const TShortText &Text) override;

    // The value as the detail log shows it: hidden when the name speaks of
    // a cookie, a password or a login.
    static QString LoggedValue(const QString &name, const QString &value);

private:
    // Refuses the download (status 4) unless the project accepts it; an
    // error in the test refuses it too.
    void refuseUnless(const std::function<bool(TSProject *)> &test);
};
