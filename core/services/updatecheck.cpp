#include "core/services/updatecheck.h"

#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/records.h"
#include "base/datecodec.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/strings.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

namespace {

TAutoUpdaterNotifier *current = nullptr;

void log(const QString &text)
{
    if (UpdateHost().Log)
        UpdateHost().Log(text);
}

} // namespace

TUpdateHost &UpdateHost()
{
    static TUpdateHost host;
    return host;
}

QString UpdateAddress(const TOptions *options)
{
    const QString fallback = QString(Strings::UpdateUrl);
    if (!options)
        return fallback;
    const QString url = options->GetSectionStr(QString::fromLatin1(UpdateSection),
                                               QString::fromLatin1(UpdateUrlValue), fallback).trimmed();
    return url.isEmpty() ? fallback : url;
}

void CheckForUpdate(bool Manual)
{
    TUpdateHost &host = UpdateHost();
    if (current || !host.StartDirectDownload)
        return;
    auto *notifier = new TAutoUpdaterNotifier(Manual);
    if (!host.StartDirectDownload(UpdateAddress(host.Options), notifier)) {
        // No download took it: the check ends here.
        notifier->fail(QStringLiteral("no download could be made"));
        delete notifier;
    }
}

TAutoUpdaterNotifier::TAutoUpdaterNotifier(bool manual) : Manual(manual)
{
    Events = NotifierEvents::AutoUpdater;
    current = this;
}

TAutoUpdaterNotifier::~TAutoUpdaterNotifier()
{
    if (current == this)
        current = nullptr;
}

TAutoUpdaterNotifier *TAutoUpdaterNotifier::Current()
{
    return current;
}

void TAutoUpdaterNotifier::OnSize(qint64 Size)
{
    refuseIfTooLarge(Size);
}

void TAutoUpdaterNotifier::OnData(qint64 Count)
{
    m_received += qMax<qint64>(Count, 0);
    refuseIfTooLarge(m_received);
}

void TAutoUpdaterNotifier::refuseIfTooLarge(qint64 size)
{
    if (m_ended || size <= UpdateAnswerCap)
        return;
    fail(QStringLiteral("answer too large (%1 bytes)").arg(size));
    if (Job)
        Job->SetStatus(dcStop);
}

void TAutoUpdaterNotifier::end()
{
    m_ended = true;
    if (current == this)
        current = nullptr;
}

void TAutoUpdaterNotifier::fail(const QString &reason)
{
    if (m_ended)
        return;
    end();
    reportFailure(reason);
}

void TAutoUpdaterNotifier::reportFailure(const QString &reason)
{
    log(QStringLiteral("Update check: ") + reason);
    // Asked for by hand, the check says it found no answer rather than
    // nothing at all; an automatic one stays quiet and tries again at the
    // next start. Not from inside the plug-in's call: the box waits.
    if (Manual && UpdateHost().ShowMessage)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {
                if (UpdateHost().ShowMessage)
                    UpdateHost().ShowMessage(Strings::UpdateFailed);
            },
            Qt::QueuedConnection);
}

void TAutoUpdaterNotifier::OnStatus(quint8 Status)
{
    // A transfer that ends without an answer (stopped or failed) ends the
    // check; the plug-in makes one try only.
    if (Status > dsDone)
        fail(QStringLiteral("no answer from ") + (Job ? TSUtils::urlWithoutLogin(Job->Url) : QString()));
}

void TAutoUpdaterNotifier::OnComplete(const QByteArray &Data)
{
    if (m_ended)
        return;
    // The answer is in: the question below may wait for the user while a
    // new check is already allowed.
    end();
    // Called by a plug-in: nothing may escape, and a failure changes nothing.
    bool read = false;
    try {
        read = readAnswer(Data);
    } catch (...) {
        log(QStringLiteral("Update check: answer not handled"));
    }
    if (!read)
        reportFailure(QStringLiteral("the answer could not be read"));
}

bool TAutoUpdaterNotifier::readAnswer(const QByteArray &Data)
{
    TUpdateHost &host = UpdateHost();
    // A broken answer changes nothing.
    if (Data.size() > UpdateAnswerCap) {
        log(QStringLiteral("Update check: answer too large (%1 bytes)").arg(Data.size()));
        return false;
    }
    XmlDocument doc;
    if (!doc.loadFromData(Data)) {
        log(QStringLiteral("Update check: answer not read: ") + doc.errorString());
        return false;
    }
    const XmlElement *versionElement = doc.root()->child(QStringLiteral("Version"));
    const qint64 version = versionElement ? versionElement->intValue(-1) : 0;
    if (version > ProgramBuild) {
        const QString url = doc.root()->childValue(QStringLiteral("Url")).trimmed();
        if (url.isEmpty()) {
            log(QStringLiteral("Update check: answer names no address"));
            return false;
        }
        if (host.Ask && host.Ask(Strings::UpdateConfirm)) {
            // The setup is only downloaded: the user runs it.
            TDownloadOptions options;
            options.Count = 1;
            options.AutoStart = host.Options ? host.Options->GetBool(optDownAutoStart) : true;
            options.AutoExecute = false;
            if (host.AddDownloadPrompt)
                host.AddDownloadPrompt(url, options);
            if (host.StartDownloads)
                host.StartDownloads();
        }
    } else if (Manual && host.ShowMessage) {
        host.ShowMessage(Strings::UpdateNoNew);
    }
    const QDateTime now = host.Now ? host.Now() : QDateTime::currentDateTime();
    if (host.Options) {
        host.Options->SetInt(optLastUpdateCheck, qint64(std::llround(DateCodec::toDays(now))));
        if (host.SaveOptions)
            host.SaveOptions();
    }
    return true;
}

TPluginDownload *StartInMemoryDownload(TPlugins *plugins, const QString &url, TNotifier *notifier)
{
    TPluginProtocol *protocol = plugins ? plugins->protocolForScheme(urlScheme(url)) : nullptr;
    TPluginDownload *download = protocol ? protocol->CreateDownload(url) : nullptr;
    if (!download)
        return nullptr;
    download->Mode = DirectDownloadMode;
    download->KeepInMemory = 1;
    // One try, holding none of the connections of the user's downloads and
    // not counted with them.
    download->SetValue(QStringLiteral("background"), QStringLiteral("true"));
    download->SetNotifier(notifier);
    download->SetStatus(dcStart);
    return download;
}
