#pragma once

#include "contract/notifier.h"
#include "contract/plugincore.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/sivanocore.h"
#include "core/utils.h"

#include <QLibrary>
#include <QList>

#include <functional>
#include <QMap>
#include <QStringList>

// A host for protocol plug-in tests: settings from maps, a log kept in
// memory, everything else answered empty.
class FakeHost : public TSivanoCore
{
public:
    QMap<QString, QString> options;          // host settings by name
    QMap<QString, QString> plugOptions;      // "Section/Name" -> value
    QByteArray proxies;                      // the "Proxies" section
    QStringList logLines;
    QList<TPluginDownload *> added;

    QString plugKey(const TShortText &section, const TShortText &name) const
    {
        return section.toString() + QLatin1Char('/') + name.toString();
    }

    TPluginDownload *AddDownload(const TShortText &) override { return nullptr; }
    TPluginDownload *AddDownloadFreezed(const TShortText &) override { return nullptr; }
    TPluginDownload *AddDownloadValues(const TShortText &, const QStringList &) override { return nullptr; }
    void AddDownloads(const QStringList &) override {}
    TPluginDownload *AddDirectDownload(const TShortText &, TNotifier *) override { return nullptr; }
    TPluginDownload *AddDirectDownloadFreezed(const TShortText &, TNotifier *) override { return nullptr; }
    void AddToLog(const TShortText &Text, qint32) override { logLines << Text.toString(); }
    void AddedDownload(TPluginDownload *Download) override { added << Download; }
    void StartDownloads() override {}
    void AddForm(QWidget *) override {}
    void RemoveForm(QWidget *) override {}
    TShortText GetOption(const TShortText &Name, const TShortText &Default) override
    {
        if (Name.toString() == QLatin1String("version"))
            return TShortText(TSUtils::Scramble(QString::fromLatin1(SivanoIdentityText)));
        return options.contains(Name.toString()) ? TShortText(options.value(Name.toString())) : Default;
    }
    qint64 GetOptionInt(const TShortText &Name, qint64 Default) override
    {
        return options.contains(Name.toString()) ? options.value(Name.toString()).toLongLong() : Default;
    }
    bool GetOptionBool(const TShortText &Name, bool Default) override
    {
        return options.contains(Name.toString()) ? options.value(Name.toString()) == QLatin1String("-1") : Default;
    }
    QByteArray GetOptionXml(const TShortText &Name) override
    {
        return Name.toString() == QLatin1String("Proxies") ? proxies : QByteArray();
    }
    TShortText GetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Default) override
    {
        const QString key = plugKey(Section, Name);
        return plugOptions.contains(key) ? TShortText(plugOptions.value(key)) : Default;
    }
    qint64 GetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Default) override
    {
        const QString key = plugKey(Section, Name);
        return plugOptions.contains(key) ? plugOptions.value(key).toLongLong() : Default;
    }
    bool GetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Default) override
    {
        const QString key = plugKey(Section, Name);
        return plugOptions.contains(key) ? plugOptions.value(key) == QLatin1String("-1") : Default;
    }
    void SetOption(const TShortText &, const TShortText &) override {}
    void SetOptionInt(const TShortText &, qint64) override {}
    void SetOptionBool(const TShortText &, bool) override {}
    void SetOptionPlug(const TShortText &, const TShortText &, const TShortText &) override {}
    void SetOptionPlugInt(const TShortText &, const TShortText &, qint64) override {}
    void SetOptionPlugBool(const TShortText &, const TShortText &, bool) override {}
    void SetOptionXml(const TShortText &, const QByteArray &) override {}
    void ShowOptions(qint32) override {}
    TShortText FormatSpeed(qint64) override { return {}; }
    TShortText FormatLength(qint32) override { return {}; }
    TShortText FormatSize(qint64) override { return {}; }
    TShortText UrlExtractFileName(const TShortText &Url) override { return TSUtils::UrlExtractFileName(Url.toString()); }
    TShortText UrlExtractHost(const TShortText &Url) override { return TSUtils::UrlExtractHost(Url.toString()); }
    TShortText UrlReconstruct(const TShortText &, const TShortText &Link) override { return Link; }
    void ToStatus(const TShortText &) override {}
    void ExecAgent(const TShortText &, QWidget *) override {}
    void AddToHistory(const TShortText &, const TShortText &) override {}
    qint32 GetSpeed() override { return 0; }
    qint32 GetPluginCount() override { return 0; }
    TPluginCore *GetPlugin(qint32) override { return nullptr; }
    qint32 GetProjectsCount() override { return 0; }
    void GetProject(qint32, TProjectInfo &Info) override { Info.Name.clear(); }
    void GetProjectInfos(qint32, TProjectInfo &Info) override { Info.Name.clear(); }
    qint64 GetCounter() override { return 0; }
    qint32 GetHistoryCount() override { return 0; }
    void GetHistory(qint32, THistoryInfo &Info) override { Info.FileName.clear(); }
    void SetProjectStatus(qint32, quint8) override {}
    void LoadProject(const TShortText &) override {}
    void AddStat(quint8, qint32) override {}
    void UrlReconstructInPlace(const QString &, QString &) override {}
};

// Records every callback of one download.
class RecordingNotifier : public TNotifier
{
public:
    QList<quint8> statuses;
    QStringList values;       // "name=value"
    QStringList logs;
    QByteArray content;
    bool completed = false;
    qint64 size = -1;
    qint64 received = 0;
    TDateTime date = 0;
    // Called on every status; lets a test act from inside a callback.
    std::function<void(quint8)> onStatus;

    void OnDate(TDateTime Date) override { date = Date; }
    void OnSize(qint64 Size) override { size = Size; }
    void OnProgress(qint64, qint64) override {}
    void OnData(qint64 Count) override { received += Count; }
    void OnComplete(const QByteArray &Data) override
    {
        content = Data;
        completed = true;
    }
    void OnStatus(quint8 Status) override
    {
        statuses << Status;
        if (onStatus)
            onStatus(Status);
    }
    void OnSetValue(const TShortText &Name, const TShortText &Value) override
    {
        QString line = Name.toString() + QLatin1Char('=') + Value.toString();
        // A listed file's details are set on the download before it is reported.
        if (Name.toString() == QLatin1String("ftpfile"))
            line += QLatin1Char('|') + Job->GetValue(QStringLiteral("filesize"));
        values << line;
    }
    void OnLog(const TShortText &Text) override { logs << Text.toString(); }
};

// Loads a protocol plug-in library from the build's Plugins/ folder.
inline TPluginProtocol *loadProtocolPlugin(QLibrary &library, const QString &name, TSivanoCore *host)
{
    library.setFileName(QStringLiteral(SIVANO_PLUGIN_DIR "/") + name);
    using Create = TPluginCore *(*)(TSivanoCore *, double);
    auto create = reinterpret_cast<Create>(library.resolve("CreateClass"));
    if (!create)
        return nullptr;
    return static_cast<TPluginProtocol *>(create(host, SivanoContractVersion));
}
