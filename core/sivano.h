#pragma once

#include "contract/sivanocore.h"

class TSProject;
class TSHistoryItem;

// The host interface as the program implements it: every operation forwards
// to the controller (Sucker) or to an object the controller owns. While the
// controller is being built or torn down (Sucker is null) the operations
// answer empty and change nothing; the identity answer works at all times,
// since libraries ask for it while the controller loads them. No exception
// leaves an operation: it is logged and the empty answer is given.
class TSivano final : public TSivanoCore
{
public:
    TSivano();
    ~TSivano() override;

    TSivano(const TSivano &) = delete;
    TSivano &operator=(const TSivano &) = delete;

    TPluginDownload *AddDownload(const TShortText &Url) override;
    TPluginDownload *AddDownloadFreezed(const TShortText &Url) override;
    TPluginDownload *AddDownloadValues(const TShortText &Url, const QStringList &Values) override;
    void AddDownloads(const QStringList &List) override;
    TPluginDownload *AddDirectDownload(const TShortText &Url, TNotifier *Notifier) override;
    TPluginDownload *AddDirectDownloadFreezed(const TShortText &Url, TNotifier *Notifier) override;
    void AddToLog(const TShortText &Text, qint32 Level) override;
    void AddedDownload(TPluginDownload *Download) override;
    void StartDownloads() override;
    void AddForm(QWidget *Form) override;
    void RemoveForm(QWidget *Form) override;
    TShortText GetOption(const TShortText &Name, const TShortText &Default) override;
    qint64 GetOptionInt(const TShortText &Name, qint64 Default) override;
    bool GetOptionBool(const TShortText &Name, bool Default) override;
    QByteArray GetOptionXml(const TShortText &Name) override;
    TShortText GetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Default) override;
    qint64 GetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Default) override;
    bool GetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Default) override;
    void SetOption(const TShortText &Name, const TShortText &Value) override;
    void SetOptionInt(const TShortText &Name, qint64 Value) override;
    void SetOptionBool(const TShortText &Name, bool Value) override;
    void SetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Value) override;
    void SetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Value) override;
    void SetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Value) override;
    void SetOptionXml(const TShortText &Name, const QByteArray &Xml) override;
    void ShowOptions(qint32 Page) override;
    TShortText FormatSpeed(qint64 Speed) override;
    TShortText FormatLength(qint32 Seconds) override;
    TShortText FormatSize(qint64 Size) override;
    TShortText UrlExtractFileName(const TShortText &Url) override;
    TShortText UrlExtractHost(const TShortText &Url) override;
    TShortText UrlReconstruct(const TShortText &Base, const TShortText &Link) override;
    void ToStatus(const TShortText &Text) override;
    void ExecAgent(const TShortText &Script, QWidget *Form) override;
    void AddToHistory(const TShortText &FileName, const TShortText &Url) override;
    qint32 GetSpeed() override;
    qint32 GetPluginCount() override;
    TPluginCore *GetPlugin(qint32 Index) override;
    qint32 GetProjectsCount() override;
    void GetProject(qint32 Index, TProjectInfo &Info) override;
    void GetProjectInfos(qint32 Project, TProjectInfo &Info) override;
    qint64 GetCounter() override;
    qint32 GetHistoryCount() override;
    void GetHistory(qint32 Index, THistoryInfo &Info) override;
    void SetProjectStatus(qint32 Project, quint8 Status) override;
    void LoadProject(const TShortText &FileName) override;
    void AddStat(quint8 Kind, qint32 Value) override;
    void UrlReconstructInPlace(const QString &Base, QString &Link) override;
    void OpenDocument(const QString &Target) override;

    // The record a plug-in receives for a project or a history item; the
    // item's category is passed by name ('' for none). 64-bit counts are
    // clamped to the records' 32-bit fields.
    static void FillProjectInfo(const TSProject &project, TProjectInfo &info);
    static void FillHistoryInfo(const TSHistoryItem &item, const QString &category, THistoryInfo &info);

    // Names of control lines in a list for AddDownloads that are never
    // passed on: such lists come from outside, and these would open the
    // finished file or skip the user's add dialog.
    static const QStringList RefusedControlNames;
};

// The one host interface of the program, created before the controller
// loads any plug-in and freed after the controller: plug-in objects may use
// it until they are deleted. Null outside that span.
extern TSivanoCore *SivanoCore;

// Creates the host interface when there is none yet; returns it.
TSivanoCore *CreateSivanoCore();
// Frees the host interface; SivanoCore is null afterwards.
void FreeSivanoCore();
