/*
 * Makes downloads through the protocol plug-in for an address's scheme, sets them up from an
 * options record, a referer and "name=value" lines, and hands each one to the controller's
 * Downloads with a new TSHostNotifier. AddDownloadPrompt either adds straight away from the
 * settings or asks through the add-download dialog, and it carries a batch's shared answer and its
 * end in the caller's options record from one address to the next. AddDownload and AddedDownload
 * both report their result, null included, to the controller's OnDownloadAdd unless the
 * application is closing down.
 */
#include "core/downloadadder.h"

#include "base/utils.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/records.h"
#include "core/adddownloaddialoginterface.h"
#include "core/downloadevents.h"
#include "core/hostnotifier.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

TSDownloadAdder::TSDownloadAdder(TSucker &owner) : m_owner(owner) {}

TPluginDownload *TSDownloadAdder::CreateDownload(const QString &Url)
{
    const QString scheme = urlScheme(Url);
    if (scheme.isEmpty())
        return nullptr;
    TPluginProtocol *protocol = m_owner.Plugins->protocolForScheme(scheme);
    // Null when the address has no scheme or no plug-in is registered for it.
    return protocol ? protocol->CreateDownload(Url) : nullptr;
}

TPluginDownload *TSDownloadAdder::AddDownload(const QString &Url, const QString &Referer,
                                              const TDownloadOptions *Options, const QStringList &Values,
                                              TSProject *Project)
{
    m_owner.Log(QStringLiteral("Add Download ") + Url, true);
    TPluginDownload *download = CreateDownload(Url);
    if (download) {
        QString referer = Referer;
        if (Options) {
            // A non-empty referer in Options wins over the Referer argument.
            if (!Options->Referer.isEmpty())
                referer = Options->Referer;
            download->Priority = Options->Priority;
            if (!Options->FileName.isEmpty())
                download->SetFileName(Options->FileName);
            download->SetUser(Options->Login);
            download->SetPassword(Options->Password);
            if (!Options->Category.isEmpty())
                download->SetValue(QStringLiteral("category"), Options->Category);
            if (Options->AutoExecute)
                download->SetValue(QStringLiteral("execute"), QStringLiteral("true"));
            // The pause is set before the download is attached, so it is already paused when
            // observers hear it was added.
            if (!Options->AutoStart)
                download->SetStatus(dcPause);
            const QString local = download->FileName.toString();
            // With optRememberDir on, the file's folder becomes the download folder with a
            // trailing slash: "/data/in/a.zip" stores "/data/in/".
            if (m_owner.Options->GetBool(optRememberDir) && !local.isEmpty())
                m_owner.Options->SetStr(optDownloadDir, QFileInfo(local).path() + QLatin1Char('/'));
            // A comma list of mirrors, each stored as its own "mirror" value; "a,, b" gives "a"
            // and "b".
            const QStringList mirrors = Options->Mirrors.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &mirror : mirrors)
                download->SetValue(QStringLiteral("mirror"), mirror.trimmed());
        } else {
            // Without options, only the priority comes from the settings; login, file name and
            // start state are left as the plug-in made them.
            download->Priority = quint8(m_owner.Options->GetInt(optDownloadPriority));
        }
        if (!referer.isEmpty())
            download->SetValue(QStringLiteral("referer"), referer);
        for (const QString &line : Values) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            // Lines with no '=' or a leading '=' are skipped; the value keeps any later '=', so
            // "k=a=b" sets k to "a=b".
            if (equals > 0)
                download->SetValue(line.left(equals), line.mid(equals + 1));
        }
        download->Project = Project;
        // attach owns the new notifier from here on.
        m_owner.Downloads->attach(download, new TSHostNotifier(&m_owner));
    }
    // Called even when no download was made, so the listener hears failed adds as well.
    if (m_owner.OnDownloadAdd && !QCoreApplication::closingDown())
        m_owner.OnDownloadAdd(&m_owner, download);
    m_owner.Log(Strings::LogDownAdd + Url);
    return download;
}

QString TSDownloadAdder::LocalFileFor(const QString &folder, const QString &url)
{
    const QString name = TSUtils::UrlExtractFileName(url);
    QString path = TSUtils::safeChildPath(folder, name);
    // When the name from the address gives no usable path inside folder, "index.htm" in that
    // folder is used.
    if (path.isEmpty())
        path = TSUtils::safeChildPath(folder, QStringLiteral("index.htm"));
    return path;
}

TPluginDownload *TSDownloadAdder::AddDownloadPrompt(const QString &Url, const QString &Referer,
                                                    TDownloadOptions *Options, const QStringList &Values,
                                                    const QString &FileName)
{
    m_owner.Log(QStringLiteral("Add Prompt ") + Url, true);
    const QString scheme = urlScheme(Url);
    // An unknown scheme adds nothing and leaves Options untouched, Cancel included.
    if (scheme.isEmpty() || !m_owner.Plugins->protocolForScheme(scheme))
        return nullptr;

    QString referer = Referer;
    if (m_owner.Options->GetBool(optMonitorLeech) && referer.isEmpty()
        && TSUtils::UrlExtractFileName(Url) == QLatin1String("download.cgi")) {
        const qsizetype last = std::max(Url.lastIndexOf(QLatin1Char('/')), Url.lastIndexOf(QLatin1Char('\\')));
        referer = Url.left(last + 1);
    }

    // The caller's list stays whole, so every address of a batch sees it.
    QStringList values = Values;
    // "noprompt" is a flag, not a value, so every copy is removed before the list reaches the
    // download.
    const bool noPrompt = values.removeAll(QStringLiteral("noprompt")) > 0;

    TPluginDownload *download = nullptr;
    // Straight add: a fresh record from the settings is used, and the caller's Remember and Cancel
    // are neither read nor changed.
    if (!m_owner.Options->GetBool(optMonitorPrompt) || noPrompt) {
        TDownloadOptions record;
        record.Priority = quint8(m_owner.Options->GetInt(optDownloadPriority));
        record.AutoStart = m_owner.Options->GetBool(optDownAutoStart);
        record.AutoExecute = m_owner.Options->GetBool(optDownAutoExecute);
        // The caller's login goes with the address, prompt or not.
        if (Options) {
            record.Login = Options->Login;
            record.Password = Options->Password;
        }
        download = AddDownload(Url, referer, &record, values, nullptr);
        // The file name is set after adding, so it does not pass through the record and does not
        // move the remembered download folder.
        if (download && !FileName.isEmpty())
            download->SetFileName(FileName);
        return download;
    }

    TDownloadOptions single;
    if (!Options) {
        // A count of 1 keeps "use same parameters" disabled for a lone address.
        single.Count = 1;
        single.AutoStart = m_owner.Options->GetBool(optDownAutoStart);
        single.AutoExecute = m_owner.Options->GetBool(optDownAutoExecute);
        Options = &single;
    }
    int answer = AddDownloadDialogInterface::Ok;
    QString dialogReferer;
    // An earlier answer in the batch is reused without a dialog: only the file name changes, to
    // this address's name in that answer's folder, and the answer stays Ok.
    if (Options->Remember) {
        // An answer without a file keeps to the download folder, never the
        // working folder.
        const QString folder = Options->FileName.isEmpty() ? m_owner.Options->GetStr(optDownloadDir)
                                                           : QFileInfo(Options->FileName).path();
        Options->FileName = LocalFileFor(folder, Url);
    } else {
        std::unique_ptr<AddDownloadDialogInterface> dialog = m_owner.Windows->createAddDownloadDialog();
        dialog->SetParams(*Options);
        dialog->setUrl(Url);
        dialog->SetFileName(!FileName.isEmpty() ? FileName
                                                : LocalFileFor(m_owner.Options->GetStr(optDownloadDir), Url));
        if (!referer.isEmpty())
            dialog->setReferer(referer);
        dialog->SetPriority(int(m_owner.Options->GetInt(optDownloadPriority)));
        dialog->setUseSameParamsEnabled(Options->Count > 1);
        answer = dialog->exec();
        // The fields are read back whatever the answer, and the two boxes become the new defaults
        // even on Cancel.
        dialog->GetParams(*Options);
        // The referer worked out above reaches AddDownload only through the dialog; in the
        // Remember branch this stays empty and Options->Referer decides.
        dialogReferer = dialog->referer();
        m_owner.Options->SetBool(optDownAutoStart, Options->AutoStart);
        m_owner.Options->SetBool(optDownAutoExecute, Options->AutoExecute);
    }
    // Ignore adds nothing and leaves Cancel unset, so the batch goes on with the next address;
    // Cancel tells the caller to stop.
    if (answer == AddDownloadDialogInterface::Ok)
        download = AddDownload(Url, dialogReferer, Options, values, nullptr);
    else if (answer == AddDownloadDialogInterface::Cancel)
        Options->Cancel = true;
    return download;
}

void TSDownloadAdder::AddedDownload(TPluginDownload *Download)
{
    // A null download is not attached, but the listener still hears it.
    if (Download)
        m_owner.Downloads->attach(Download, new TSHostNotifier(&m_owner));
    if (m_owner.OnDownloadAdd && !QCoreApplication::closingDown())
        m_owner.OnDownloadAdd(&m_owner, Download);
}
