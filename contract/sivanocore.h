#pragma once

#include "contract/records.h"
#include "contract/shorttext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;
class TNotifier;
class TPluginCore;
class TPluginDownload;

// Contract version both sides must agree on.
constexpr double SivanoContractVersion = 1.0;
// The text the host's "version" answer unscrambles to. It only tells a
// library it was loaded by the program it was built for; it proves nothing.
constexpr char SivanoIdentityText[] = "Sivano";

// The host as plug-ins see it. The host creates one object before loading
// any library and hands it to every library's CreateClass. All calls are made
// on the host's user-interface thread; no exception leaves an operation.
//
// Texts cross as short texts; a text result is returned as one. Objects
// passed in stay owned by the caller unless an operation says otherwise.
// The order of the virtual operations is part of the contract: new ones go
// at the end.
class TSivanoCore
{
public:
    double Version = SivanoContractVersion;

    virtual ~TSivanoCore() = default;

    // Download results are null when no protocol plug-in serves the scheme
    // or the user declined.
    virtual TPluginDownload *AddDownload(const TShortText &Url) = 0;                                   // 0
    virtual TPluginDownload *AddDownloadFreezed(const TShortText &Url) = 0;                            // 1
    virtual TPluginDownload *AddDownloadValues(const TShortText &Url, const QStringList &Values) = 0;  // 2
    // Lines beginning with "!" are control lines ("!user=", "!login=",
    // "!password=", "!referer=", or a value for the addresses that follow).
    virtual void AddDownloads(const QStringList &List) = 0;                                            // 3
    // The notifier passes to the download, which frees it (see
    // TPluginDownload); when no download results it stays the caller's.
    virtual TPluginDownload *AddDirectDownload(const TShortText &Url, TNotifier *Notifier) = 0;         // 4
    virtual TPluginDownload *AddDirectDownloadFreezed(const TShortText &Url, TNotifier *Notifier) = 0;  // 5
    // Level 0: normal line; 1: detail line.
    virtual void AddToLog(const TShortText &Text, qint32 Level) = 0;                                   // 6
    virtual void AddedDownload(TPluginDownload *Download) = 0;                                         // 7
    virtual void StartDownloads() = 0;                                                                 // 8
    virtual void AddForm(QWidget *Form) = 0;                                                           // 9
    virtual void RemoveForm(QWidget *Form) = 0;                                                        // 10
    // "version" is reserved for the identity answer.
    virtual TShortText GetOption(const TShortText &Name, const TShortText &Default) = 0;               // 11
    virtual qint64 GetOptionInt(const TShortText &Name, qint64 Default) = 0;                           // 12
    virtual bool GetOptionBool(const TShortText &Name, bool Default) = 0;                              // 13
    // The XML text of a settings section; empty when there is none.
    virtual QByteArray GetOptionXml(const TShortText &Name) = 0;                                       // 14
    virtual TShortText GetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Default) = 0; // 15
    virtual qint64 GetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Default) = 0;            // 16
    virtual bool GetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Default) = 0;               // 17
    virtual void SetOption(const TShortText &Name, const TShortText &Value) = 0;                       // 18
    virtual void SetOptionInt(const TShortText &Name, qint64 Value) = 0;                               // 19
    virtual void SetOptionBool(const TShortText &Name, bool Value) = 0;                                // 20
    virtual void SetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Value) = 0; // 21
    virtual void SetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Value) = 0;         // 22
    virtual void SetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Value) = 0;          // 23
    // Replaces an existing section's content; a missing section is left alone.
    virtual void SetOptionXml(const TShortText &Name, const QByteArray &Xml) = 0;                     // 24
    virtual void ShowOptions(qint32 Page) = 0;                                                         // 25
    virtual TShortText FormatSpeed(qint64 Speed) = 0;                                                  // 26
    virtual TShortText FormatLength(qint32 Seconds) = 0;                                               // 27
    virtual TShortText FormatSize(qint64 Size) = 0;                                                    // 28
    virtual TShortText UrlExtractFileName(const TShortText &Url) = 0;                                  // 29
    virtual TShortText UrlExtractHost(const TShortText &Url) = 0;                                      // 30
    // Link is always link text; for links longer than a short text use
    // UrlReconstructInPlace.
    virtual TShortText UrlReconstruct(const TShortText &Base, const TShortText &Link) = 0;             // 31
    virtual void ToStatus(const TShortText &Text) = 0;                                                 // 32
    virtual void ExecAgent(const TShortText &Script, QWidget *Form) = 0;                               // 33
    virtual void AddToHistory(const TShortText &FileName, const TShortText &Url) = 0;                  // 34
    virtual qint32 GetSpeed() = 0;                                                                     // 35
    virtual qint32 GetPluginCount() = 0;                                                               // 36
    // Null when Index is out of range.
    virtual TPluginCore *GetPlugin(qint32 Index) = 0;                                                  // 37
    virtual qint32 GetProjectsCount() = 0;                                                             // 38
    // Out of range: only Info.Name is set, to ''.
    virtual void GetProject(qint32 Index, TProjectInfo &Info) = 0;                                     // 39
    // Project is the handle from TProjectInfo::Project; 0 or a closed
    // project: only Info.Name is set, to ''.
    virtual void GetProjectInfos(qint32 Project, TProjectInfo &Info) = 0;                              // 40
    virtual qint64 GetCounter() = 0;                                                                   // 41
    virtual qint32 GetHistoryCount() = 0;                                                              // 42
    // Out of range: only Info.FileName is set, to ''.
    virtual void GetHistory(qint32 Index, THistoryInfo &Info) = 0;                                     // 43
    virtual void SetProjectStatus(qint32 Project, quint8 Status) = 0;                                  // 44
    virtual void LoadProject(const TShortText &FileName) = 0;                                          // 45
    // Kind 0: bytes downloaded; 1 pop-ups, 2 spams, 3 ads (Value ignored).
    virtual void AddStat(quint8 Kind, qint32 Value) = 0;                                               // 46

    // Rebuilds the absolute address of Link, relative to the page Base, in
    // the caller's own text, whatever its length.
    virtual void UrlReconstructInPlace(const QString &Base, QString &Link) = 0;                        // 47

    // Hands a file, a folder, or a web or mail address to the program's
    // desktop opener, which never starts a program or a script and tells
    // the user when nothing could open it.
    virtual void OpenDocument(const QString &Target) = 0;                                             // 48
};
