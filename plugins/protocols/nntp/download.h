#pragma once

#include "contract/downloadproperties.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;
class TNntpProtocol;
struct NntpRequest;

// One news transfer: a server's group list ("news://Server"), the headers of
// a group ("news://Server/group/") or one article ("news://Server/group/123").
class TNntpDownload : public TPluginDownload
{
public:
    TNntpDownload(TNntpProtocol *protocol, const QString &url);

    QString GetTimeLeft() override;
    QString GetName() override;
    qint32 GetProgress() override;
    qint64 GetSpeed() override;
    qint32 GetThreadCount() override;
    qint32 GetDuration() override;
    qint32 GetSecondsLeft() override;
    void SetSavePath(const QString &Path) override;
    void SetUser(const QString &User) override;
    void SetPassword(const QString &Password) override;
    void SetFileName(const QString &FileName) override;
    void SetStatus(quint8 Status) override;
    void SetUrl(const QString &Url) override;
    void ShowProperties() override;
    void SetNotifier(TNotifier *Notifier) override;
    void SetValue(const QString &Name, const QString &Value) override;
    QString GetValue(const QString &Name) override;
    void LoadState(const QByteArray &State) override;
    QByteArray SaveState() override;
    QString GetLocalName(const QString &Url) override;

    bool isActive() const { return Status == dsRunning; }
    // One the plug-in keeps in its own list: none of a project's, of an
    // explorer's or kept in memory.
    bool listed() const { return !Project && Mode != 5 && !KeepInMemory; }
    QString savePath() const { return m_savePath; }
    // The state as a "Download" element with its values, as SaveState
    // gives it, and read back from the reader standing on such an element,
    // up to its end.
    void writeState(QXmlStreamWriter &xml, quint8 status) const;
    void readState(QXmlStreamReader &xml);
    bool isWaiting() const { return Status == dsWaiting; }
    // The post kept on disk this download is a part of: its folder, name,
    // part number and count; false when it is no such part.
    bool postPart(QString *folder, QString *name, int *part, int *count);
    void begin();
    // The plug-in is going away before this download.
    void detach();

    // Reports of the running transfer.
    void onLog(const QString &text);
    void onReceived(qint64 bytes);
    void onProgress(qint64 position, qint64 max);
    void onSize(qint64 size);
    void onValue(const QString &name, const QString &value);
    void onHeader(const QStringList &values);
    void onFinished(bool ok, const QString &fileName, const QByteArray &content);

protected:
    ~TNntpDownload() override;

private:
    bool buildRequest(NntpRequest *request, QString *error);
    void changeStatus(quint8 status);
    void changeCommand(quint8 command);
    void stopTransfer();
    // Keeps a line for the details panel and hands it to the notifier.
    void report(const QString &line);
    // Reports why the download failed: its last remark, as a reason.
    void reportFailure();
    QString saveFolder();
    // What the properties window shows, and the changes made there.
    TDownloadFacts facts();
    void applyFacts(const TDownloadFacts &edited);
    // A file name read from a stored state, kept to the save folder.
    QString storedFileName(const QString &stored);

    TNntpProtocol *m_protocol;
    TNotifier *m_notifier = nullptr;
    QMap<QString, QString> m_values;   // names in lower case
    QString m_savePath;
    QString m_chosenFile;              // set through SetFileName
    quint64 m_transfer = 0;
    QElapsedTimer m_clock;
    qint32 m_duration = 0;
    qint64 m_windowStart = 0;
    qint64 m_windowBytes = 0;
    qint64 m_speed = 0;
    // The lines the details panel asks for as "status=0", "status=1", ...,
    // oldest first; a failure's reason begins with "<".
    QStringList m_statusLines;
    QPointer<TfoDownloadProperties> m_properties;
};
