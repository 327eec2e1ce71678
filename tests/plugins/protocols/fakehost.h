#pragma once

#include "common/fakesivanocore.h"
#include "contract/notifier.h"
#include "contract/plugincore.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/sivanocore.h"

#include <QLibrary>
#include <QList>

#include <functional>
#include "testpaths.h"

// The test host, with a "Proxies" section of the test's choosing.
class FakeHost : public FakeSivanoCore
{
public:
    QByteArray proxies;

    QByteArray GetOptionXml(const TShortText &Name) override
    {
        return Name.toString() == QLatin1String("Proxies") ? proxies : QByteArray();
    }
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
