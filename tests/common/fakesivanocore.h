#pragma once

#include "contract/sivanocore.h"

#include <QHash>
#include <QList>
#include <QStringList>

class FakeDownload;

// A host interface for tests: answers the identity question like the
// program, keeps settings in memory and records log lines and added
// downloads. Direct downloads become FakeDownloads that the test drives and
// the fake frees. Operations the tests have no use for answer empty.
class FakeSivanoCore : public TSivanoCore
{
public:
    FakeSivanoCore();
    ~FakeSivanoCore() override;

    FakeSivanoCore(const FakeSivanoCore &) = delete;
    FakeSivanoCore &operator=(const FakeSivanoCore &) = delete;

    // What GetOption("version") answers; the scrambled identity by default.
    QString versionAnswer;
    QHash<QString, QString> options;  // by name, and "Section/Name" for plug-in sections
    QStringList log;                  // every AddToLog line, in order
    QList<TPluginDownload *> added;   // AddedDownload calls
    int startDownloadsCalls = 0;
    QList<QWidget *> forms;
    QHash<QString, QByteArray> optionXml;  // GetOptionXml answers, by section name
    QList<FakeDownload *> directDownloads; // AddDirectDownload(Freezed) results, in order
    bool refuseDirect = false;             // no protocol plug-in serves direct downloads
    // AddDownload and AddDownloadFreezed: the downloads made (Freezed tells
    // which), freed by the fake; none when refuseAdd is set.
    QList<FakeDownload *> singleDownloads;
    bool refuseAdd = false;
    QList<QStringList> downloadLists;      // every AddDownloads list, in order
    // AddDownloadValues: the values of every call, in order; the downloads
    // made join singleDownloads (none when refuseAdd is set).
    QList<QStringList> valueLists;
    QStringList agentScripts;              // every ExecAgent script, in order
    QStringList opened;                    // every OpenDocument target, in order

    TPluginDownload *AddDownload(const TShortText &Url) override { return single(Url, false); }
    TPluginDownload *AddDownloadFreezed(const TShortText &Url) override { return single(Url, true); }
    TPluginDownload *AddDownloadValues(const TShortText &Url, const QStringList &Values) override;
    void AddDownloads(const QStringList &List) override { downloadLists.append(List); }
    TPluginDownload *AddDirectDownload(const TShortText &Url, TNotifier *Notifier) override;
    TPluginDownload *AddDirectDownloadFreezed(const TShortText &Url, TNotifier *Notifier) override;
    void AddToLog(const TShortText &Text, qint32 Level) override;
    void AddedDownload(TPluginDownload *Download) override { added.append(Download); }
    void StartDownloads() override { ++startDownloadsCalls; }
    void AddForm(QWidget *Form) override { forms.append(Form); }
    void RemoveForm(QWidget *Form) override { forms.removeAll(Form); }
    TShortText GetOption(const TShortText &Name, const TShortText &Default) override;
    qint64 GetOptionInt(const TShortText &Name, qint64 Default) override;
    bool GetOptionBool(const TShortText &Name, bool Default) override;
    QByteArray GetOptionXml(const TShortText &Name) override { return optionXml.value(Name.toString()); }
    TShortText GetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Default) override;
    qint64 GetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Default) override;
    bool GetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Default) override;
    void SetOption(const TShortText &Name, const TShortText &Value) override;
    void SetOptionInt(const TShortText &Name, qint64 Value) override;
    void SetOptionBool(const TShortText &Name, bool Value) override;
    void SetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Value) override;
    void SetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Value) override;
    void SetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Value) override;
    void SetOptionXml(const TShortText &, const QByteArray &) override {}
    void ShowOptions(qint32) override {}
    TShortText FormatSpeed(qint64 Speed) override { return QString::number(qMax<qint64>(Speed, 0)); }
    TShortText FormatLength(qint32 Seconds) override { return QString::number(qMax(Seconds, 0)); }
    TShortText FormatSize(qint64 Size) override { return QString::number(qMax<qint64>(Size, 0)); }
    TShortText UrlExtractFileName(const TShortText &Url) override;
    TShortText UrlExtractHost(const TShortText &Url) override;
    TShortText UrlReconstruct(const TShortText &, const TShortText &Link) override { return Link; }
    void ToStatus(const TShortText &) override {}
    void ExecAgent(const TShortText &Script, QWidget *) override { agentScripts.append(Script.toString()); }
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
    // As the program rebuilds addresses.
    void UrlReconstructInPlace(const QString &Base, QString &Link) override;
    void OpenDocument(const QString &Target) override { opened.append(Target); }

private:
    static QString key(const TShortText &section, const TShortText &name);
    TPluginDownload *direct(const TShortText &url, TNotifier *notifier, bool freezed);
    TPluginDownload *single(const TShortText &url, bool freezed);
};
