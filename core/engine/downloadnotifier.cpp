/*
 * Passes one download's callbacks on to its project. Date and size checks can stop the job, while
 * byte counts, finished content, status changes and set values go to the project. Each set value
 * is logged with secret-looking values masked. Every callback checks the guarded Project pointer
 * first, so a project that is gone receives nothing.
 */
#include "core/engine/downloadnotifier.h"

#include "contract/plugindownload.h"
#include "core/engine/project.h"
#include "core/engine/projectservices.h"

#include <QBuffer>

TDownloadNotifier::TDownloadNotifier(TSProject *project)
    : Project(project)
{
    Events = NotifierEvents::ProjectDownload;
}

void TDownloadNotifier::refuseUnless(const std::function<bool(TSProject *)> &test)
{
    bool accepted = false;
    try {
        // A missing project counts as a refusal, as does any exception the test throws; either one
        // stops the job when there is one.
        accepted = Project && test(Project);
    } catch (...) {
        accepted = false;
    }
    if (!accepted && Job)
        Job->SetStatus(dcStop);
}

void TDownloadNotifier::OnDate(TDateTime Date)
{
    refuseUnless([Date](TSProject *project) { return project->CheckDate(Date); });
}

void TDownloadNotifier::OnSize(qint64 Size)
{
    // A news group listing carries no title and is never refused by size.
    if (Job && Job->Kind == dkNews && Job->GetValue(QStringLiteral("title")).isEmpty())
        return;
    refuseUnless([Size](TSProject *project) { return project->CheckSize(Size); });
}

void TDownloadNotifier::OnProgress(qint64, qint64)
{
}

void TDownloadNotifier::OnData(qint64 Count)
{
    if (Project)
        Project->AddBytes(Count);
}

void TDownloadNotifier::OnComplete(const QByteArray &Data)
{
    if (!Project || !Job)
        return;
    // The project reads the content through a device, so the bytes are wrapped read-only in a
    // buffer that lives only for this call.
    QBuffer content;
    content.setData(Data);
    content.open(QIODevice::ReadOnly);
    Project->Analyse(Job, &content);
}

void TDownloadNotifier::OnStatus(quint8 Status)
{
    // Stored first: the project may free the download, and this notifier
    // with it, before the call returns.
    const quint8 previous = std::exchange(LastStatus, Status);
    if (Project && Job)
        Project->DownloadStatusChanged(Job, previous, Status);
}

void TDownloadNotifier::OnSetValue(const TShortText &Name, const TShortText &Value)
{
    const QString name = Name.toString();
    const QString value = Value.toString();
    ProjectServices().log(QStringLiteral("SetValue: ") + name + QLatin1Char(' ') + LoggedValue(name, value), true);
    if (Project && Job)
        Project->SetValue(Job, name, value);
}

void TDownloadNotifier::OnLog(const TShortText &)
{
}

QString TDownloadNotifier::LoggedValue(const QString &name, const QString &value)
{
    // Names match by substring with case ignored, so "UserAgent" or "Password2" are masked too. An
    // empty value is shown as empty.
    static const char *const secret[] = {"cookie", "pass", "login", "user"};
    for (const char *word : secret) {
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return value.isEmpty() ? value : QStringLiteral("****");
    }
    return value;
}
