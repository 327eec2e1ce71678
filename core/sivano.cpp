/*
 * Implements the host interface that plug-ins call. A single TSivano, made by CreateSivanoCore and
 * registered with HostCore, forwards each call to the global controller. Every entry point runs
 * inside guarded, which turns an exception into a log entry and a default result. Most also go
 * through withController, which returns a fixed fallback while no controller exists. The methods
 * convert between plug-in types (TShortText, 32-bit values, info records) and the controller's
 * own, clamping or cutting values where the widths differ.
 */
#include "core/sivano.h"

#include "contract/hostcore.h"

#include "contract/plugindownload.h"
#include "contract/widgetobject.h"
#include "base/datecodec.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/statistics.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "core/windowservices.h"
#include "base/xmldocument.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>
#include <type_traits>

// The one host object: null before creation and after FreeSivanoCore.
TSivanoCore *SivanoCore = nullptr;

TSivanoCore *CreateSivanoCore()
{
    // Repeated calls return the same object.
    if (!SivanoCore)
        SivanoCore = new TSivano();
    return SivanoCore;
}

void FreeSivanoCore()
{
    TSivanoCore *core = SivanoCore;
    // The global is cleared before the delete, so it never points at an object being destroyed.
    SivanoCore = nullptr;
    delete core;
}

namespace {

// A plug-in's call never lets an exception back into the library.
void logFailure(const char *operation, const std::exception *e)
{
    // Without a controller there is nowhere to log, so the failure is dropped.
    if (!Sucker)
        return;
    // A std::exception goes to the controller's AppException; any other exception is logged by
    // operation name only.
    if (e)
        Sucker->AppException(nullptr, *e);
    else
        Sucker->Log(QStringLiteral("EXCEPTION: host interface %1 failed").arg(QLatin1String(operation)));
}

// When call throws, the result is Result(), a value-initialised null pointer, 0 or empty text; a
// void call simply returns.
template<typename F>
auto guarded(const char *operation, F &&call) -> decltype(call())
{
    using Result = decltype(call());
    try {
        return call();
    } catch (const std::exception &e) {
        logFailure(operation, &e);
    } catch (...) {
        logFailure(operation, nullptr);
    }
    if constexpr (!std::is_void_v<Result>)
        return Result();
}

// Runs call with the controller; without one (start-up, shut-down) the
// answer is fallback.
template<typename R, typename F>
R withController(const char *operation, R fallback, F &&call)
{
    // R(...) converts the controller's answer, for example GetSpeed's to qint32. The fallback is
    // used only when there is no controller; if call throws, guarded returns R() instead.
    return guarded(operation, [&]() -> R { return Sucker ? R(call(*Sucker)) : fallback; });
}

template<typename F>
void withController(const char *operation, F &&call)
{
    guarded(operation, [&] {
        if (Sucker)
            call(*Sucker);
    });
}

TSProject *projectById(const TSucker &controller, qint32 id)
{
    // Id 0 matches no project. Otherwise the first project with that Id is found by a linear scan.
    if (id == 0)
        return nullptr;
    for (int i = 0; i < controller.Projects->Count(); ++i) {
        TSProject *project = controller.Projects->Items(i);
        if (project->Id == id)
            return project;
    }
    return nullptr;
}

} // namespace

// Matched after trimming and ignoring case, so "! NoPrompt" is refused too.
const QStringList TSivano::RefusedControlNames = {QStringLiteral("execute"), QStringLiteral("noprompt")};

TSivano::TSivano()
{
    // The contract version is set before the object is handed to HostCore.
    Version = SivanoContractVersion;
    HostCore::publish(this);
}

TSivano::~TSivano()
{
    HostCore::withdraw(this);
}

// --- Downloads ---------------------------------------------------------------

TPluginDownload *TSivano::AddDownload(const TShortText &Url)
{
    return withController("AddDownload", static_cast<TPluginDownload *>(nullptr), [&](TSucker &c) {
        const QString url = Url.toString();
        // A prompted add with no referer, options or values. The view for the address is then
        // selected and scheduling runs; the add's result, possibly null, is returned.
        TPluginDownload *download = c.AddDownloadPrompt(url, QString(), nullptr, QStringList());
        c.Windows->selectViewForUrl(url);
        c.StartDownloads();
        return download;
    });
}

TPluginDownload *TSivano::AddDownloadFreezed(const TShortText &Url)
{
    return withController("AddDownloadFreezed", static_cast<TPluginDownload *>(nullptr), [&](TSucker &c) {
        const QString url = Url.toString();
        TPluginDownload *download = c.AddDownloadPrompt(url, QString(), nullptr, QStringList());
        // The download is paused at once and no scheduling pass runs.
        if (download)
            download->SetStatus(dcPause);
        c.Windows->selectViewForUrl(url);
        return download;
    });
}

TPluginDownload *TSivano::AddDownloadValues(const TShortText &Url, const QStringList &Values)
{
    return withController("AddDownloadValues", static_cast<TPluginDownload *>(nullptr), [&](TSucker &c) {
        // No view selection and no scheduling pass here.
        return c.AddDownloadPrompt(Url.toString(), QString(), nullptr, Values);
    });
}

void TSivano::AddDownloads(const QStringList &List)
{
    withController("AddDownloads", [&](TSucker &c) {
        TDownloadOptions record;
        // Count is the number of lines, control and empty lines included, cut at the qint32
        // maximum.
        record.Count = qint32(std::min<qsizetype>(List.size(), std::numeric_limits<qint32>::max()));
        QStringList values;
        QString lastLine;
        for (const QString &line : List) {
            // Only AddDownloadPrompt, which is handed &record, can set Cancel here. Once it is
            // set, the remaining lines are skipped, but the view selection and scheduling below
            // still run.
            if (record.Cancel)
                break;
            // lastLine takes every line read, control and empty lines included, so the view chosen
            // below follows the last line processed, whatever kind it is.
            lastLine = line;
            if (line.isEmpty())
                continue;
            if (line.startsWith(QLatin1Char('!'))) {
                const qsizetype equals = line.indexOf(QLatin1Char('='));
                const QString name = equals < 0 ? line.mid(1) : line.mid(1, equals - 1);
                const QString value = equals < 0 ? QString() : line.mid(equals + 1);
                // These four names are compared exactly, without trimming. Names not listed are
                // kept whole, without the "!", and are passed to every later add, building up as
                // the list goes on.
                if (name == QLatin1String("user") || name == QLatin1String("login"))
                    record.Login = value;
                else if (name == QLatin1String("password"))
                    record.Password = value;
                else if (name == QLatin1String("referer"))
                    record.Referer = value;
                else if (RefusedControlNames.contains(name.trimmed(), Qt::CaseInsensitive))
                    c.Log(QStringLiteral("Control line refused: !") + name);
                else
                    values.append(line.mid(1));
                continue;
            }
            // The list's login and referer reach the download also when the
            // add dialog is not shown: the prompting add then uses fresh
            // options of its own.
            const bool prompting = c.Options->GetBool(optMonitorPrompt);
            TPluginDownload *download = c.AddDownloadPrompt(line, record.Referer, &record, values);
            if (download && !prompting) {
                if (!record.Login.isEmpty())
                    download->SetUser(record.Login);
                if (!record.Password.isEmpty())
                    download->SetPassword(record.Password);
            }
        }
        c.Windows->selectViewForUrl(lastLine);
        c.StartDownloads();
    });
}

TPluginDownload *TSivano::AddDirectDownload(const TShortText &Url, TNotifier *Notifier)
{
    return withController("AddDirectDownload", static_cast<TPluginDownload *>(nullptr), [&](TSucker &) {
        // The freezed variant, itself guarded, creates the download; it is started only if one was
        // made.
        TPluginDownload *download = AddDirectDownloadFreezed(Url, Notifier);
        if (download)
            download->SetStatus(dcStart);
        return download;
    });
}

TPluginDownload *TSivano::AddDirectDownloadFreezed(const TShortText &Url, TNotifier *Notifier)
{
    return withController("AddDirectDownloadFreezed", static_cast<TPluginDownload *>(nullptr), [&](TSucker &c) {
        TPluginDownload *download = c.CreateDownload(Url.toString());
        if (download) {
            if (Notifier)
                download->SetNotifier(Notifier);
            // Mode 5 is the same value as DirectDownloadMode. The download is kept in memory and
            // paused; the notifier is set only when one is given.
            download->Mode = 5;
            download->KeepInMemory = 1;
            download->SetStatus(dcPause);
        }
        return download;
    });
}

void TSivano::AddToLog(const TShortText &Text, qint32 Level)
{
    // Any non-zero Level is logged as a detail line.
    withController("AddToLog", [&](TSucker &c) { c.Log(Text.toString(), Level != 0); });
}

void TSivano::AddedDownload(TPluginDownload *Download)
{
    withController("AddedDownload", [&](TSucker &c) { c.AddedDownload(Download); });
}

void TSivano::StartDownloads()
{
    withController("StartDownloads", [](TSucker &c) { c.StartDownloads(); });
}

// --- Windows -----------------------------------------------------------------

void TSivano::AddForm(QWidget *Form)
{
    withController("AddForm", [&](TSucker &c) { c.Windows->addForm(Form); });
}

void TSivano::RemoveForm(QWidget *Form)
{
    withController("RemoveForm", [&](TSucker &c) { c.Windows->removeForm(Form); });
}

void TSivano::ShowOptions(qint32 Page)
{
    withController("ShowOptions", [&](TSucker &c) { c.Windows->showOptions(Page); });
}

void TSivano::ToStatus(const TShortText &Text)
{
    withController("ToStatus", [&](TSucker &c) { c.ToStatus(Text.toString()); });
}

void TSivano::ExecAgent(const TShortText &Script, QWidget *Form)
{
    withController("ExecAgent", [&](TSucker &c) { c.ExecAgent(Script.toString(), widgetObject(Form)); });
}

void TSivano::LoadProject(const TShortText &FileName)
{
    withController("LoadProject", [&](TSucker &c) {
        const QString path = FileName.toString();
        // ".spf" files in any letter case open as projects; any other path goes to the plug-ins'
        // OpenUrl.
        if (QFileInfo(path).suffix().compare(QLatin1String("spf"), Qt::CaseInsensitive) == 0)
            c.Windows->openProject(path);
        else
            c.Plugins->OpenUrl(path);
    });
}

// --- Settings ----------------------------------------------------------------

TShortText TSivano::GetOption(const TShortText &Name, const TShortText &Default)
{
    // Exactly "version": libraries check the host with it before any
    // setting exists.
    if (Name.toString() == QLatin1String("version"))
        return TSUtils::Scramble(QString::fromLatin1(SivanoIdentityText));
    // The "version" answer above needs no controller. Every other name does, and Default comes
    // back while none exists.
    return withController("GetOption", Default, [&](TSucker &c) {
        return TShortText(c.Options->GetNamedStr(Name.toString(), Default.toString()));
    });
}

qint64 TSivano::GetOptionInt(const TShortText &Name, qint64 Default)
{
    return withController("GetOptionInt", Default,
                          [&](TSucker &c) { return c.Options->GetNamedInt(Name.toString(), Default); });
}

bool TSivano::GetOptionBool(const TShortText &Name, bool Default)
{
    return withController("GetOptionBool", Default,
                          [&](TSucker &c) { return c.Options->GetNamedBool(Name.toString(), Default); });
}

QByteArray TSivano::GetOptionXml(const TShortText &Name)
{
    return withController("GetOptionXml", QByteArray(), [&](TSucker &c) {
        // The section is copied into a fresh document's root and written out; an unknown section
        // gives an empty array.
        const XmlElement *section = c.Options->FindSection(Name.toString());
        if (!section)
            return QByteArray();
        XmlDocument document;
        document.root()->assign(*section);
        return document.saveToData();
    });
}

TShortText TSivano::GetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Default)
{
    return withController("GetOptionPlug", Default, [&](TSucker &c) {
        return TShortText(c.Options->GetSectionStr(Section.toString(), Name.toString(), Default.toString()));
    });
}

qint64 TSivano::GetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Default)
{
    // Plug-in section values are 32-bit: the default goes in cut to its
    // low 32 bits and the value comes back sign-extended.
    const qint32 shortDefault = qint32(Default);
    // Example: a Default of 2^32 + 5 goes in as 5, and a stored -1 comes back as -1 rather than
    // 4294967295.
    return withController("GetOptionPlugInt", qint64(shortDefault), [&](TSucker &c) {
        return qint64(qint32(c.Options->GetSectionInt(Section.toString(), Name.toString(), shortDefault)));
    });
}

bool TSivano::GetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Default)
{
    return withController("GetOptionPlugBool", Default, [&](TSucker &c) {
        return c.Options->GetSectionBool(Section.toString(), Name.toString(), Default);
    });
}

// The named setters make the windows re-read the settings themselves
// (TOptions::OnNamedOptionChanged); the section setters do not.
void TSivano::SetOption(const TShortText &Name, const TShortText &Value)
{
    withController("SetOption", [&](TSucker &c) { c.Options->SetNamedStr(Name.toString(), Value.toString()); });
}

void TSivano::SetOptionInt(const TShortText &Name, qint64 Value)
{
    // Only the low 32 bits of Value are stored.
    withController("SetOptionInt", [&](TSucker &c) { c.Options->SetNamedInt(Name.toString(), qint32(Value)); });
}

void TSivano::SetOptionBool(const TShortText &Name, bool Value)
{
    withController("SetOptionBool", [&](TSucker &c) { c.Options->SetNamedBool(Name.toString(), Value); });
}

void TSivano::SetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Value)
{
    withController("SetOptionPlug", [&](TSucker &c) {
        c.Options->SetSectionStr(Section.toString(), Name.toString(), Value.toString());
        // The windows are refreshed here after each section setter, since the setter does not
        // notify them.
        c.Windows->updateFromOptions();
    });
}

void TSivano::SetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Value)
{
    withController("SetOptionPlugInt", [&](TSucker &c) {
        c.Options->SetSectionInt(Section.toString(), Name.toString(), qint32(Value));
        c.Windows->updateFromOptions();
    });
}

void TSivano::SetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Value)
{
    withController("SetOptionPlugBool", [&](TSucker &c) {
        c.Options->SetSectionBool(Section.toString(), Name.toString(), Value);
        c.Windows->updateFromOptions();
    });
}

void TSivano::SetOptionXml(const TShortText &Name, const QByteArray &Xml)
{
    withController("SetOptionXml", [&](TSucker &c) {
        XmlElement *section = c.Options->FindSection(Name.toString());
        // An unknown section is not created; the call then does nothing.
        if (!section)
            return;
        // Read first: broken text must not cost the section what it holds.
        XmlDocument document;
        if (!document.loadFromData(Xml)) {
            c.Log(QStringLiteral("Settings section %1 not replaced: %2").arg(Name.toString(), document.errorString()));
            return;
        }
        // assign copies the loaded root, whose name may differ, so the section's own name is put
        // back afterwards.
        const QString name = section->name();
        section->assign(*document.root());
        section->setName(name);
    });
}

// --- Formatting and addresses ------------------------------------------------

TShortText TSivano::FormatSpeed(qint64 Speed)
{
    // Negative speeds are formatted as 0.
    return withController("FormatSpeed", TShortText(),
                          [&](TSucker &c) { return TShortText(c.FormatSpeed(std::max<qint64>(Speed, 0))); });
}

TShortText TSivano::FormatLength(qint32 Seconds)
{
    // Needs no controller, so it works during start-up and shut-down. Negative lengths count as 0.
    return guarded("FormatLength", [&] { return TShortText(TSUtils::FormatLength(std::max(Seconds, 0))); });
}

TShortText TSivano::FormatSize(qint64 Size)
{
    return withController("FormatSize", TShortText(), [&](TSucker &c) {
        const QString text = c.FormatSize(std::max<qint64>(Size, 0));
        // An empty formatted size becomes "0k".
        return TShortText(text.isEmpty() ? QStringLiteral("0k") : text);
    });
}

TShortText TSivano::UrlExtractFileName(const TShortText &Url)
{
    return guarded("UrlExtractFileName", [&] { return TShortText(TSUtils::UrlExtractFileName(Url.toString())); });
}

TShortText TSivano::UrlExtractHost(const TShortText &Url)
{
    return guarded("UrlExtractHost", [&] { return TShortText(TSUtils::UrlExtractHost(Url.toString())); });
}

// A link that begins with "!" is link text like any other; longer links use
// UrlReconstructInPlace.
TShortText TSivano::UrlReconstruct(const TShortText &Base, const TShortText &Link)
{
    return guarded("UrlReconstruct",
                   [&] { return TShortText(TSUtils::UrlReconstruct(Base.toString(), Link.toString())); });
}

void TSivano::UrlReconstructInPlace(const QString &Base, QString &Link)
{
    // Link is assigned only after UrlReconstruct returns, so a call that throws leaves it as it
    // was.
    guarded("UrlReconstructInPlace", [&] { Link = TSUtils::UrlReconstruct(Base, Link); });
}

// Plug-ins open what they show through the program's one opener.
void TSivano::OpenDocument(const QString &Target)
{
    guarded("OpenDocument", [&] {
        if (Sucker)
            Sucker->Windows->openDocument(Target);
    });
}

// --- History, speed, statistics ----------------------------------------------

void TSivano::AddToHistory(const TShortText &FileName, const TShortText &Url)
{
    withController("AddToHistory", [&](TSucker &c) {
        // A new history item is added, then given the address and the file it came from.
        TSHistoryItem *item = c.History->Add();
        item->SetUrl(Url.toString());
        item->SetFromFile(FileName.toString());
    });
}

qint32 TSivano::GetSpeed()
{
    return withController("GetSpeed", qint32(0), [](TSucker &c) { return c.GetSpeed(); });
}

qint64 TSivano::GetCounter()
{
    return withController("GetCounter", qint64(0), [](TSucker &c) { return c.Statistics->GetDownloadsTotal(); });
}

qint32 TSivano::GetHistoryCount()
{
    return withController("GetHistoryCount", qint32(0), [](TSucker &c) { return qint32(c.History->Count()); });
}

void TSivano::GetHistory(qint32 Index, THistoryInfo &Info)
{
    // FileName is cleared first, so an empty name tells the caller that nothing was filled; the
    // other fields keep their old values.
    Info.FileName.clear();
    withController("GetHistory", [&](TSucker &c) {
        if (Index < 0 || Index >= c.History->Count())
            return;
        const TSHistoryItem &item = *c.History->GetItem(Index);
        // Cat 0 means no category; an unknown category id also gives an empty category name.
        const TSHistoryCategory *category = item.Cat ? c.HistoryCats->FindById(item.Cat) : nullptr;
        FillHistoryInfo(item, category ? category->Name : QString(), Info);
    });
}

void TSivano::AddStat(quint8 Kind, qint32 Value)
{
    withController("AddStat", [&](TSucker &c) {
        // Kind 0 adds Value to the downloaded amount, and kinds 1 to 3 each count one event; any
        // other kind is ignored.
        switch (Kind) {
        case 0:
            c.Statistics->AddDownloaded(Value);
            break;
        case 1:
            c.Statistics->AddPopup();
            break;
        case 2:
            c.Statistics->AddSpam();
            break;
        case 3:
            c.Statistics->AddAd();
            break;
        default:
            break;
        }
    });
}

// --- Plug-ins and projects ---------------------------------------------------

qint32 TSivano::GetPluginCount()
{
    return withController("GetPluginCount", qint32(0), [](TSucker &c) { return qint32(c.Plugins->Count()); });
}

TPluginCore *TSivano::GetPlugin(qint32 Index)
{
    return withController("GetPlugin", static_cast<TPluginCore *>(nullptr), [&](TSucker &c) {
        // Negative indexes give null; larger ones are left to Plugins->Items.
        return Index < 0 ? nullptr : c.Plugins->Items(Index);
    });
}

qint32 TSivano::GetProjectsCount()
{
    return withController("GetProjectsCount", qint32(0), [](TSucker &c) { return qint32(c.Projects->Count()); });
}

void TSivano::GetProject(qint32 Index, TProjectInfo &Info)
{
    // As with GetHistory, an empty Name means no project was filled.
    Info.Name.clear();
    withController("GetProject", [&](TSucker &c) {
        if (Index >= 0 && Index < c.Projects->Count())
            FillProjectInfo(*c.Projects->Items(Index), Info);
    });
}

void TSivano::GetProjectInfos(qint32 Project, TProjectInfo &Info)
{
    Info.Name.clear();
    withController("GetProjectInfos", [&](TSucker &c) {
        // Looked up by the project's Id, not its position; id 0 or an unknown id leaves Info with
        // an empty name.
        if (const TSProject *project = projectById(c, Project))
            FillProjectInfo(*project, Info);
    });
}

void TSivano::SetProjectStatus(qint32 Project, quint8 Status)
{
    withController("SetProjectStatus", [&](TSucker &c) {
        // Unknown ids are ignored.
        if (TSProject *project = projectById(c, Project))
            project->SetStatus(Status);
    });
}

void TSivano::FillProjectInfo(const TSProject &project, TProjectInfo &info)
{
    info.Name = project.Name;
    info.FileName = project.File;
    // Speed and the sizes go through clampToInt32; the remaining fields, login included, are
    // copied as they are.
    info.Speed = clampToInt32(project.GetSpeed());
    info.TotalFiles = project.TotalFiles;
    info.CurrentFiles = project.CurrentFiles;
    info.Status = project.Status;
    info.CurrentSize = clampToInt32(project.CurrentSize);
    info.MaxFiles = project.MaxFiles;
    info.MaxSize = clampToInt32(project.MaxSize);
    info.Progress = project.GetProgress();
    info.Project = project.Id;
    info.Username = project.Username;
    info.Password = project.Password;
}

void TSivano::FillHistoryInfo(const TSHistoryItem &item, const QString &category, THistoryInfo &info)
{
    info.FileName = item.Filename;
    info.Project = item.Project;
    // The date is handed over as a day count from DateCodec::toDays; size and average speed go
    // through clampToInt32.
    info.Date = DateCodec::toDays(item.Date);
    info.Size = clampToInt32(item.Size);
    info.Url = item.Url;
    info.Referer = item.Referer;
    info.Category = category;
    info.Login = item.Login;
    info.Password = item.Password;
    info.Duration = item.Duration;
    info.AverageSpeed = clampToInt32(item.GetSpeed());
}
