#include "core/engine/project.h"

#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "base/commatext.h"
#include "base/datecodec.h"
#include "core/engine/downloadnotifier.h"
#include "core/engine/handler.h"
#include "core/engine/history.h"
#include "core/engine/hlinks.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/projectjournal.h"
#include "core/engine/projectservices.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/statuslines.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "base/localclock.h"
#include "base/savedfiles.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Day counts below this are no date.
constexpr double FirstDay = 1000;

bool isDate(TDateTime date)
{
    return std::isfinite(date) && std::round(date) >= FirstDay;
}

qint32 toInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// A byte field stored as a number; anything else is unknownValue.
quint8 toByte(qint64 value, quint8 unknownValue)
{
    return value >= 0 && value <= 255 ? quint8(value) : unknownValue;
}

QString dateText(TDateTime date)
{
    return DateCodec::toText(isDate(date) ? DateCodec::fromDays(date) : QDateTime());
}

// An empty text is an unset date (0); other text that is no date fails.
bool readDate(const XmlElement *element, const QString &name, TDateTime &date)
{
    const QString text = element->childValue(name).trimmed();
    if (text.isEmpty()) {
        date = 0;
        return true;
    }
    const QDateTime value = DateCodec::fromText(text);
    if (!value.isValid())
        return false;
    date = DateCodec::toDays(value);
    return true;
}

void addIfSet(XmlElement *element, const QString &name, qint64 value)
{
    if (value != 0)
        element->addChild(name, QString::number(value));
}

void addIfSet(XmlElement *element, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        element->addChild(name, value);
}

bool inList(const QString &ext, const QStringList &list)
{
    return TSucker::ExtensionInList(ext, list.join(QLatin1Char(',')));
}

bool isPage(const QString &ext)
{
    return TSucker::ExtensionInList(ext, Strings::PageExtensions);
}

// One element as the text a download restores its state from.
QByteArray elementText(const XmlElement *element)
{
    XmlDocument doc;
    doc.root()->assign(*element);
    XmlDocument::SaveOptions options;
    options.declaration = false;
    options.indent = false;
    return doc.saveToData(options);
}

} // namespace

TSProject::TSProject()
    : StartPoints(std::make_unique<TStartPoints>()),
      History(std::make_unique<TSHistory>()),
      Id(ProjectServices().newId()),
      Queue(std::make_unique<TSQueue>()),
      LastSave(ProjectServices().now())
{
    // The project's own history is never trimmed and tells no view.
    History->Limited = false;
    History->Notify = false;
}

TSProject::~TSProject()
{
    m_journal.reset();
    Queue.reset();
    m_handlers.clear();
    DropDownloads();
    StartPoints.reset();
    History.reset();
}

// --- Small operations --------------------------------------------------------

qint32 TSProject::GetWaitingCount() const
{
    return qint32(std::count_if(Downloads.cbegin(), Downloads.cend(),
                                [](const TPluginDownload *d) { return d->Status == dsWaiting; }));
}

qint32 TSProject::GetProgress() const
{
    qint64 progress = 0;
    const auto percent = [](qint64 part, qint64 whole) { return qint64(std::llround(100.0 * double(part) / double(whole))); };
    if (MaxFiles > 0)
        progress = std::max(progress, percent(CurrentFiles, MaxFiles));
    if (MaxSize > 0)
        progress = std::max(progress, percent(CurrentSize, MaxSize));
    if (TotalFiles > 0)
        progress = std::max(progress, percent(CurrentFiles, TotalFiles));
    return qint32(std::min<qint64>(progress, 100));
}

qint64 TSProject::GetSpeed() const
{
    qint64 speed = 0;
    for (TPluginDownload *download : Downloads)
        speed += download->GetSpeed();
    return speed;
}

void TSProject::SetPriority(quint8 priority)
{
    Priority = priority;
    for (TPluginDownload *download : Downloads)
        download->Priority = priority;
}

bool TSProject::CheckDate(TDateTime date) const
{
    // A download that reports no usable date is never refused by date.
    if (!isDate(date))
        return true;
    if (isDate(MinDate) && !(date > MinDate))
        return false;
    if (isDate(MaxDate) && !(date < MaxDate))
        return false;
    return true;
}

bool TSProject::CheckSize(qint64 size) const
{
    if (size > 0 && size <= MinFileSize)
        return false;
    if (MaxFileSize != 0 && size >= MaxFileSize)
        return false;
    return true;
}

bool TSProject::AcceptExtension(const QString &ext) const
{
    if (!SaveFiles)
        return isPage(ext);
    bool accepted = AcceptFormats.isEmpty() || inList(ext, AcceptFormats);
    // Pages are always fetched, whatever the accepted formats say...
    if (!accepted)
        accepted = isPage(ext);
    // ...unless they are denied by name.
    if (accepted && !DenyFormats.isEmpty())
        accepted = !inList(ext, DenyFormats);
    return accepted;
}

void TSProject::AddBytes(qint64 count)
{
    CurrentSize += count;
    Changed();
}

void TSProject::DownloadAdded(TPluginDownload *)
{
}

void TSProject::SetValue(TPluginDownload *, const QString &name, const QString &value)
{
    if (name == QLatin1String("history"))
        History->Add()->SetFromFile(value);
}

void TSProject::Changed()
{
    if (ChangeGuard)
        return;
    ChangeGuard = true;
    if (ProjectServices().ProjectChanged)
        ProjectServices().ProjectChanged(this);
    // A project completed or stopped meanwhile stays silent for good.
    if (Status != psCompleted && Status != psStopped)
        ChangeGuard = false;
}

// --- Handlers ----------------------------------------------------------------

TSHandler *TSProject::addHandler(const QString &className)
{
    auto handler = TSHandler::Create(className, this);
    if (!handler)
        return nullptr;
    TSHandler *raw = handler.get();
    const auto same = std::find_if(m_handlers.begin(), m_handlers.end(),
                                   [&](const auto &h) { return h->ClassName() == className; });
    if (same != m_handlers.end())
        *same = std::move(handler);
    else
        m_handlers.push_back(std::move(handler));
    return raw;
}

TSHandler *TSProject::AddLinksHandler()
{
    return addHandler(QStringLiteral("TSHLinks"));
}

TSHandler *TSProject::AddEmailHandler()
{
    return addHandler(QStringLiteral("TSHEmail"));
}

TSHandler *TSProject::AddNewsLinksHandler()
{
    return addHandler(QStringLiteral("TSHNewsLinks"));
}

TSHandler *TSProject::AddFilesHandler()
{
    return addHandler(QStringLiteral("TSHFiles"));
}

TSHandler *TSProject::FindHandler(const QString &className) const
{
    for (const auto &handler : m_handlers) {
        if (handler->ClassName() == className)
            return handler.get();
    }
    return nullptr;
}

TSHandler *TSProject::HandlerAt(int index) const
{
    return index >= 0 && index < HandlerCount() ? m_handlers[size_t(index)].get() : nullptr;
}

bool TSProject::loadHandlers(const XmlElement *element)
{
    for (const XmlElement *child : element->children()) {
        const QString className = TSHandler::ClassNameOf(child->name());
        if (className.isEmpty())
            continue;
        TSHandler *handler = addHandler(className);
        if (!handler || !handler->LoadFromXml(child))
            return false;
    }
    return true;
}

// --- Folders -----------------------------------------------------------------

namespace {

// True when folder was removed. Symbolic links count as files: they are
// neither followed nor removed. keep lists folders that always stay.
bool removeEmptyTree(const QString &folder, const QStringList &keep)
{
    // One entry at a time: a folder of a crawl's many files is never listed
    // whole in memory.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool hasFile = false;
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (!entry.isSymLink() && entry.isDir())
            hasFile |= !removeEmptyTree(entry.filePath(), keep);
        else
            hasFile = true;
    }
    if (hasFile || keep.contains(folder))
        return false;
    return QDir().rmdir(folder);
}

} // namespace

void TSProject::RemoveEmptyFolders(const QString &folder)
{
    const QString savePath = QDir::cleanPath(SavePath);
    const QString root = QFileInfo(savePath).canonicalFilePath();
    const QFileInfo start(QDir::cleanPath(QDir(savePath).absoluteFilePath(folder)));
    if (root.isEmpty() || !start.isDir())
        return;
    // Only the save folder itself may be reached through a link (the user
    // chose it so); the link's target then stays.
    const bool linkedRoot = start.isSymLink() && start.filePath() == QDir(savePath).absolutePath();
    if (start.isSymLink() && !linkedRoot)
        return;
    const QString path = start.canonicalFilePath();
    if (path != root && !path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
        return;
    QStringList keep = {QFileInfo(QDir::homePath()).canonicalFilePath(), QStringLiteral("/")};
    if (linkedRoot)
        keep << path;
    removeEmptyTree(path, keep);
}

// --- Project file ------------------------------------------------------------

void TSProject::saveDownloads(XmlElement *element) const
{
    for (TPluginDownload *download : Downloads) {
        XmlDocument state;
        if (state.loadFromData(download->SaveState()))
            element->addChild(state.root()->clone());
        else
            ProjectServices().log(QStringLiteral("Project ") + Name + QStringLiteral(": the state of ")
                                  + download->Url + QStringLiteral(" could not be kept: ") + state.errorString());
    }
}

struct TSProject::ListStandIns
{
    const XmlElement *history = nullptr;
    const XmlElement *queue = nullptr;
    std::vector<std::pair<const XmlElement *, const TSHandler *>> handlers;
};

void TSProject::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("Project"));
    addIfSet(element, QStringLiteral("Name"), Name);
    addIfSet(element, QStringLiteral("MaxSize"), MaxSize);
    addIfSet(element, QStringLiteral("MaxFiles"), MaxFiles);
    addIfSet(element, QStringLiteral("CurrentSize"), CurrentSize);
    addIfSet(element, QStringLiteral("CurrentFiles"), CurrentFiles);
    addIfSet(element, QStringLiteral("MinFileSize"), MinFileSize);
    addIfSet(element, QStringLiteral("MaxFileSize"), MaxFileSize);
    element->addChild(QStringLiteral("MinDate"), dateText(MinDate));
    element->addChild(QStringLiteral("MaxDate"), dateText(MaxDate));
    element->addChild(QStringLiteral("AcceptFormats"), CommaText::join(AcceptFormats));
    element->addChild(QStringLiteral("DenyFormats"), CommaText::join(DenyFormats));
    addIfSet(element, QStringLiteral("Username"), Username);
    addIfSet(element, QStringLiteral("Password"), Password);
    element->addChild(QStringLiteral("SavePath"), SavePath);
    addIfSet(element, QStringLiteral("TotalFiles"), TotalFiles);
    element->addChild(QStringLiteral("Status"), QString::number(Status));
    element->addChild(QStringLiteral("Priority"), QString::number(Priority));
    element->addChild(QStringLiteral("SaveFiles"), XmlElement::boolText(SaveFiles));
    History->Caption = Name + QStringLiteral(" - 1/3");
    XmlElement *history = element->addChild(QStringLiteral("History"));
    if (m_standIns)
        m_standIns->history = history;
    else
        History->SaveToXml(history);
    saveDownloads(element->addChild(QStringLiteral("Downloads")));
    StartPoints->SaveToXml(element->addChild(QStringLiteral("StartPoints")));
    Queue->Caption = Name + QStringLiteral(" - 2/3");
    XmlElement *queue = element->addChild(QStringLiteral("Queue"));
    if (m_standIns)
        m_standIns->queue = queue;
    else
        Queue->SaveToXml(queue);
    XmlElement *handlers = element->addChild(QStringLiteral("Handlers"));
    for (const auto &handler : m_handlers) {
        XmlElement *saved = handlers->addChild(QStringLiteral("Handler"));
        if (m_standIns)
            m_standIns->handlers.emplace_back(saved, handler.get());
        else
            handler->SaveToXml(saved);
    }
}

bool TSProject::SaveToFile(const QString &fileName, QString *error)
{
    const QString target = fileName.isEmpty() ? File : fileName;
    XmlDocument doc(QStringLiteral("Project"));
    ListStandIns lists;
    m_standIns = &lists;
    try {
        SaveToXml(doc.root());
    } catch (...) {
        m_standIns = nullptr;
        throw;
    }
    m_standIns = nullptr;
    doc.setRootName(QStringLiteral("Project"));
    const QString caption = Name + QStringLiteral(" - 3/3");
    const auto progress = ProjectServices().SaveProgress;
    // The lists report their own progress as they are written; the last
    // step follows them, as when they were gathered first.
    bool lastStep = false;
    const auto startLastStep = [&] {
        if (progress && !lastStep)
            progress(caption, 0, 1);
        lastStep = true;
    };
    const auto writeList = [&](const XmlElement &element, XmlWriter &writer) {
        if (&element == lists.history || &element == lists.queue) {
            writer.startElement(element);
            if (&element == lists.history)
                History->WriteItems(writer);
            else
                Queue->WriteItems(writer);
            writer.endElement();
            if (&element == lists.queue)
                startLastStep();
            return true;
        }
        for (const auto &[standIn, handler] : lists.handlers) {
            if (&element == standIn) {
                handler->WriteXml(writer);
                return true;
            }
        }
        return false;
    };
    XmlDocument::SaveOptions options;
    options.privateFile = true;
    const bool saved = !target.isEmpty() && doc.saveToFile(target, options, writeList);
    startLastStep();
    if (progress)
        progress(caption, 1, 1);
    if (!saved && error)
        *error = target.isEmpty() ? Strings::ProjectNoFileName : doc.errorString();
    // The file holds everything the journal recorded, also one read when
    // the project opened.
    if (saved && target == File) {
        if (TProjectJournal *kept = journal())
            kept->Discard();
    }
    return saved;
}

bool TSProject::LoadFromXml(const XmlElement *element)
{
    if (!ReadFromXml(element))
        return false;
    LoadDownloads(element);
    return true;
}

bool TSProject::ReadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    // Everything required, checked before anything is read.
    const XmlElement *saveFiles = element->child(QStringLiteral("SaveFiles"));
    const XmlElement *queue = element->child(QStringLiteral("Queue"));
    const XmlElement *startPoints = element->child(QStringLiteral("StartPoints"));
    const XmlElement *handlers = element->child(QStringLiteral("Handlers"));
    if (!saveFiles || !queue || !startPoints || !handlers)
        return false;
    bool ok = false;
    SaveFiles = XmlElement::parseBool(saveFiles->value(), &ok);
    if (!ok || !readDate(element, QStringLiteral("MinDate"), MinDate)
        || !readDate(element, QStringLiteral("MaxDate"), MaxDate))
        return false;

    Name = element->childValue(QStringLiteral("Name"));
    MaxSize = element->childInt(QStringLiteral("MaxSize"));
    MaxFiles = toInt32(element->childInt(QStringLiteral("MaxFiles")));
    CurrentSize = element->childInt(QStringLiteral("CurrentSize"));
    CurrentFiles = toInt32(element->childInt(QStringLiteral("CurrentFiles")));
    MinFileSize = element->childInt(QStringLiteral("MinFileSize"));
    MaxFileSize = element->childInt(QStringLiteral("MaxFileSize"));
    AcceptFormats = CommaText::split(element->childValue(QStringLiteral("AcceptFormats")));
    DenyFormats = CommaText::split(element->childValue(QStringLiteral("DenyFormats")));
    Username = element->childValue(QStringLiteral("Username"));
    Password = element->childValue(QStringLiteral("Password"));
    SavePath = element->childValue(QStringLiteral("SavePath"));
    TotalFiles = toInt32(element->childInt(QStringLiteral("TotalFiles")));
    Status = toByte(element->childInt(QStringLiteral("Status"), psUnknown), psUnknown);
    // A stopped project is reopened as waiting.
    if (Status == psStopped)
        Status = psWaiting;
    Priority = toByte(element->childInt(QStringLiteral("Priority"), 255), 255);

    if (!Queue->LoadFromXml(queue) || !StartPoints->LoadFromXml(startPoints))
        return false;
    const XmlElement *history = element->child(QStringLiteral("History"));
    if (history && !History->LoadFromXml(history))
        return false;
    // Downloads come after, through LoadDownloads: a file that fails here
    // has made none.
    if (!loadHandlers(handlers) || !LoadKindFromXml(element))
        return false;
    replayJournalFile();
    failuresFromHistory();
    return true;
}

bool TSProject::LoadKindFromXml(const XmlElement *)
{
    return true;
}

void TSProject::LoadDownloads(const XmlElement *element)
{
    const XmlElement *downloads = element ? element->child(QStringLiteral("Downloads")) : nullptr;
    if (!downloads || !ProjectServices().AddDownload)
        return;
    for (const XmlElement *child : downloads->children()) {
        // Finished after the file was written, as the journal says.
        if (m_journalDone.contains(child->attribute(QStringLiteral("Url"))))
            continue;
        TPluginDownload *download = ProjectServices().AddDownload(child->attribute(QStringLiteral("Url")), this);
        if (!download)
            continue;
        Downloads.append(download);
        setupDownload(download, download->MinDate);
        download->LoadState(elementText(child));
    }
}

std::unique_ptr<TSProject> TSProject::Create(const QString &type)
{
    if (type.compare(QLatin1String("Web"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TPWeb>();
    if (type.compare(QLatin1String("Ftp"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TPFtp>();
    if (type.compare(QLatin1String("Nntp"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TPNntp>();
    return nullptr;
}

std::unique_ptr<TSProject> TSProject::LoadFromFile(const QString &fileName, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = fileName + QStringLiteral(": ") + why;
        return nullptr;
    };
    XmlDocument doc;
    if (!doc.loadFromFile(fileName))
        return fail(doc.errorString());
    const XmlElement *root = doc.root();
    if (root->name().compare(QLatin1String("Project"), Qt::CaseInsensitive) != 0)
        return fail(Strings::ProjectNotAProject);
    std::unique_ptr<TSProject> project = Create(root->attribute(QStringLiteral("Type")));
    if (!project)
        return fail(Strings::formatText(Strings::ProjectUnknownType, {root->attribute(QStringLiteral("Type"))}));
    project->File = fileName;
    if (!project->LoadFromXml(root))
        return fail(Strings::ProjectIncomplete);
    return project;
}

// --- Execution ---------------------------------------------------------------

namespace {

bool optionBool(int index, bool fallback)
{
    return Sucker && Sucker->Options ? Sucker->Options->GetBool(index) : fallback;
}

qint64 optionInt(int index, qint64 fallback)
{
    return Sucker && Sucker->Options ? Sucker->Options->GetInt(index) : fallback;
}

void startDownloads()
{
    if (Sucker)
        Sucker->StartDownloads();
}

// The schemes whose queued items a protocol's pass takes: an https address
// goes the way of the http ones, to the plug-in that serves both, sharing
// its connections and the project's values.
QStringList schemesOf(const QString &protocol)
{
    if (protocol == QLatin1String("http"))
        return {protocol, QStringLiteral("https")};
    return {protocol};
}

// The download kind a protocol's downloads have.
quint8 kindOf(const QString &protocol)
{
    if (protocol == QLatin1String("ftp"))
        return dkFtp;
    if (protocol == QLatin1String("news"))
        return dkNews;
    return dkHttp;
}

// Whether file lies inside folder once links are resolved.
bool isInside(const QString &file, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(file);
    const QString parent = info.absoluteDir().canonicalPath();
    if (root.isEmpty() || parent.isEmpty() || info.fileName().isEmpty())
        return false;
    return parent == root || parent.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

void TSProject::Execute()
{
    if (!Sucker)
        return;
    ProjectServices().log(QStringLiteral("Project Execute: ") + Name, true);
    if (Status != psWaiting && Status != psRunning)
        return;
    if (Requeue == 1 || Requeue == 2)
        requeueHistory(Requeue);
    QueueStartPoints();
    const QStringList protocols = ExecuteProtocols();
    for (const QString &protocol : protocols)
        StartQueued(protocol);
    ProjectServices().log(QStringLiteral("Project Execute end: ") + Name, true);
    failUnrunnable(protocols);
}

void TSProject::failUnrunnable(const QStringList &protocols)
{
    // Items no pass of this kind takes, or whose scheme no plug-in serves,
    // would keep the project waiting for ever: each ends as a failure.
    if (!Sucker->Plugins)
        return;
    QStringList runnable;
    for (const QString &protocol : protocols)
        runnable += schemesOf(protocol);
    for (const QString &scheme : Queue->Protocols()) {
        if (runnable.contains(scheme) && Sucker->Plugins->protocolForScheme(scheme))
            continue;
        while (std::unique_ptr<TSQueueItem> item = Queue->Take(scheme))
            failQueued(*item, Strings::formatText(Strings::NewNoPlugin, {TSUtils::urlWithoutLogin(item->Url)}));
    }
    // The last item may have been one of them.
    if (std::exchange(m_endCheckDue, false))
        checkEnd();
}

void TSProject::failQueued(const TSQueueItem &item, const QString &reason)
{
    ProjectServices().log(QStringLiteral("Project ") + Name + QStringLiteral(": ") + reason);
    if (Sucker)
        Sucker->ToStatus(reason);
    ++CurrentFiles;
    noteFailure(item.Url, reason);
    m_endCheckDue = true;
    if (!KeepsHistory())
        return;
    TSHistoryItem *entry = History->FindByUrl(item.Url);
    if (!entry)
        entry = History->Add();
    entry->SetUrl(item.Url);
    entry->Referer = item.Referer;
    entry->LevelIn = item.LevelIn;
    entry->LevelOut = item.LevelOut;
    entry->Project = Name;
    entry->Date = LocalClock::now();
    entry->Status = dsFailed;
    entry->Reason = reason;
    journalDone(item.Url, entry);
}

void TSProject::noteFailure(const QString &url, const QString &reason)
{
    m_failures.Note(url, reason);
}

// The failures of a run that began before this start: the history keeps
// each failed download with its reason until it is fetched again.
void TSProject::failuresFromHistory()
{
    m_failures.FromHistory(*History);
}

void TSProject::forgetFailures()
{
    m_failures.Forget();
}

void TSProject::requeueHistory(quint8 mode)
{
    // A new run: what failed before is tried again and counted again.
    forgetFailures();
    Queue->Clear();
    CurrentFiles = 0;
    CurrentSize = 0;
    for (int i = 0; i < History->Count(); ++i) {
        TSHistoryItem *entry = History->GetItem(i);
        const bool again = mode == 1 ? entry->Status != dsStopped : entry->Status == dsFailed;
        if (!again)
            continue;
        // Asks for a file newer than the one fetched.
        Queue->AddNew()->Assign(entry);
    }
    TotalFiles = Queue->Count();
    Requeue = 0;
    // The journal records additions only: the file takes the new queue whole.
    if (journal())
        saveReporting();
}

void TSProject::QueueStartPoints()
{
    for (int i = 0; i < StartPoints->Count(); ++i) {
        TStartPoint *point = StartPoints->GetItem(i);
        if (point->Status != 1)
            continue;
        const QString url = point->Address;
        if (AddStartLink(url)) {
            TSQueueItem *item = Queue->AddNew();
            item->SetUrl(url);
            ++TotalFiles;
            journalQueued(*item, false);
        }
        point->Status = 5;
    }
}

bool TSProject::AddStartLink(const QString &)
{
    return FindHandler(QStringLiteral("TSHLinks")) != nullptr;
}

QStringList TSProject::ExecuteProtocols() const
{
    return {};
}

bool TSProject::AllowQueued(TSQueueItem *)
{
    return true;
}

QStringList TSProject::ProtocolValues(const QString &) const
{
    return {};
}

bool TSProject::AnalyseContent(TPluginDownload *) const
{
    return true;
}

bool TSProject::KeepsHistory() const
{
    return true;
}

bool TSProject::Completing()
{
    return true;
}

bool TSProject::KeepsJournal() const
{
    return false;
}

bool TSProject::ReplayRecord(const XmlElement &)
{
    return false;
}

void TSProject::StartQueued(const QString &protocol)
{
    if (!Sucker || !Sucker->Plugins)
        return;
    const quint8 kind = kindOf(protocol);
    qint64 free = Sucker->Plugins->GetMaxConnections(protocol);
    free -= std::count_if(Downloads.cbegin(), Downloads.cend(),
                          [kind](const TPluginDownload *d) { return d->Kind == kind; });
    // Every live download may still become a file: the limit counts them.
    if (MaxFiles != 0)
        free = std::min<qint64>(free, qint64(MaxFiles) - CurrentFiles - Downloads.size());
    while (free > 0) {
        std::unique_ptr<TSQueueItem> item = Queue->Take(schemesOf(protocol));
        if (!item)
            break;
        if (!AllowQueued(item.get()))
            continue;
        QStringList values = {
            QStringLiteral("referer=") + item->Referer,
            QStringLiteral("levelin=") + QString::number(item->LevelIn),
            QStringLiteral("levelout=") + QString::number(item->LevelOut),
            QStringLiteral("name=") + item->Subject,
            QStringLiteral("partscount=") + QString::number(item->Parts),
            QStringLiteral("part=") + QString::number(item->Index),
        };
        values += ProtocolValues(protocol);
        TPluginDownload *download = Sucker->AddDownload(item->Url, QString(), nullptr, values, this);
        if (!download) {
            // The plug-in refused the address: the item ends as a failure
            // and the connection stays free for the next one.
            failQueued(*item, Strings::formatText(Strings::NewNoPlugin, {TSUtils::urlWithoutLogin(item->Url)}));
            continue;
        }
        Downloads.append(download);
        setupDownload(download, item->MinDate);
        DownloadAdded(download);
        --free;
    }
}

void TSProject::setupDownload(TPluginDownload *download, TDateTime minDate)
{
    download->Project = this;
    download->KeepInMemory = SaveFiles ? 0 : 1;
    download->SetSavePath(SavePath);
    ProjectServices().setNotifier(download, new TDownloadNotifier(this));
    download->Priority = Priority;
    download->MinDate = minDate;
}

void TSProject::Analyse(TPluginDownload *download, QIODevice *content)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QString local = download->FileName.toString();
    ProjectServices().log(QStringLiteral("Project Download Analysing: ") + local, true);
    if (AnalyseContent(download)) {
        for (const auto &handler : m_handlers) {
            handler->Download = download;
            handler->ProcessStream(content);
            handler->Download = nullptr;
        }
    }
    if (SaveFiles) {
        if (KeepsHistory() && !optionBool(optHistoryNoProject, true) && Sucker && Sucker->History)
            Sucker->History->Add()->AssignFromDownload(download);
    } else {
        deleteUnsavedFile(download);
    }
    startDownloads();
    ProjectServices().log(QStringLiteral("Project Download Analysing End: ") + local + QLatin1Char(' ')
                              + QString::number(elapsed.elapsed()) + QStringLiteral("ms"),
                          true);
    autoSave();
}

void TSProject::deleteUnsavedFile(TPluginDownload *download) const
{
    const QString local = download->FileName.toString();
    if (local.isEmpty() || !QFileInfo::exists(local))
        return;
    // A name the download reports is only trusted inside the save folder.
    if (!isInside(local, SavePath)) {
        ProjectServices().log(QStringLiteral("Project ") + Name + QStringLiteral(": not deleting ") + local
                              + QStringLiteral(", which lies outside ") + SavePath);
        return;
    }
    QFile::remove(local);
}

void TSProject::autoSave()
{
    // A journal grown long, or one that could not be written, is folded
    // into the file at once, whatever the setting.
    const bool journalDue = m_journal && (m_journal->Size() > TProjectJournal::WholeSaveBytes || m_journal->Failed());
    const qint64 minutes = optionInt(optProjectAutoSave, 15);
    if (minutes <= 0 && !journalDue)
        return;
    const QDateTime now = ProjectServices().now();
    if (LastSave.isValid() && LastSave.secsTo(now) / 60 <= minutes && !journalDue)
        return;
    // A failure is only logged; the time stays, so that the next page
    // tries again rather than the next interval.
    QString error;
    if (!SaveToFile(QString(), &error)) {
        ProjectServices().log(QStringLiteral("Project ") + Name + QStringLiteral(": autosave failed: ") + error, true);
        return;
    }
    LastSave = now;
}

void TSProject::DownloadStatusChanged(TPluginDownload *download, quint8 oldStatus, quint8 newStatus)
{
    if (oldStatus == dsRunning)
        --ActiveCount;
    else if (newStatus == dsRunning)
        ++ActiveCount;
    if (ActiveCount == 0 && Status == psRunning)
        Status = psWaiting;
    else if (ActiveCount > 0 && Status == psWaiting)
        Status = psRunning;
    Changed();
    if (newStatus >= dsDone)
        DownloadTerminated(download);
}

void TSProject::DownloadTerminated(TPluginDownload *download)
{
    ProjectServices().log(QStringLiteral("Project Download Terminate: ") + download->Url, true);
    if (download->Status >= dsDone && download->Status <= dsFailed)
        ++CurrentFiles;
    const QString reason = download->Status == dsFailed ? StatusLines::FailureReason(download) : QString();
    if (download->Status == dsFailed)
        noteFailure(download->Url, reason);
    TSHistoryItem *entry = nullptr;
    if (KeepsHistory()) {
        entry = History->FindByUrl(download->Url);
        if (!entry)
            entry = History->Add();
        entry->AssignFromDownload(download);
        entry->Reason = reason;
        // A crawl's file was found on a page the history already holds: the
        // page's address is kept once for both.
        if (const TSHistoryItem *page = entry->Referer.isEmpty() ? nullptr : History->FindByUrl(entry->Referer);
            page && page->Url == entry->Referer)
            entry->Referer = page->Url;
    }
    journalDone(download->Url, entry);
    // Taken out, not freed: the download's plug-in keeps it from now on.
    if (Downloads.removeAll(download) > 0)
        download->Project = nullptr;
    checkEnd();
    startDownloads();
}

void TSProject::checkEnd()
{
    const bool filesReached = MaxFiles > 0 && CurrentFiles >= MaxFiles;
    const bool sizeReached = MaxSize > 0 && CurrentSize >= MaxSize;
    const bool nothingLeft = Queue->Count() == 0 && Downloads.isEmpty();
    if (filesReached || sizeReached) {
        CurrentFiles = TotalFiles;
        SetStatus(psCompleted);
    } else if (nothingLeft) {
        SetStatus(psCompleted);
    } else {
        Changed();
    }
}

void TSProject::setDownloadsStatus(quint8 command)
{
    // Last to first; a download that fails to change keeps the others going.
    const QList<TPluginDownload *> downloads = Downloads;
    for (qsizetype i = downloads.size() - 1; i >= 0; --i) {
        if (!Downloads.contains(downloads[i]))
            continue;
        try {
            downloads[i]->SetStatus(command);
        } catch (...) {
        }
    }
}

void TSProject::SetStatus(quint8 status)
{
    if (status == Status) {
        // A project whose file already says it is to run still gets its
        // downloads when it is opened or told to start.
        if (status == psWaiting)
            startDownloads();
        return;
    }
    if (status == psCompleted && !Completing())
        return;
    Status = status;
    Changed();
    switch (status) {
    case psWaiting:
        setDownloadsStatus(dcQueue);
        startDownloads();
        break;
    case psPaused:
        setDownloadsStatus(dcPause);
        startDownloads();
        break;
    case psCompleted: {
        saveReporting();
        // Completed is not the same as fetched: say what failed, and why.
        QString finished = Strings::fillPlaceholder(Strings::PrjFinishText, u"%name%", Name);
        if (m_failures.Count() > 0) {
            ProjectServices().log(QStringLiteral("Project ") + Name
                                  + QStringLiteral(" completed; %1 of its %2 downloads failed")
                                        .arg(m_failures.Count())
                                        .arg(CurrentFiles));
            finished = Strings::fillPlaceholder(Strings::PrjFailedText, u"%name%", Name);
            finished = Strings::fillPlaceholder(finished, u"%count%", QString::number(m_failures.Count()));
            finished = Strings::fillPlaceholder(finished, u"%reason%", m_failures.LastReason());
        }
        // Both notices of the end lead to the list of what failed: the
        // project leaves the list now, its file keeps the failures.
        const QString failedProject = m_failures.Count() > 0 ? File : QString();
        if (Sucker) {
            Sucker->ProjectClosed(this);
            if (m_failures.Count() > 0)
                Sucker->ToStatus(finished);
            Sucker->Notify(Strings::PrjFinishTitle, finished, QString(), failedProject);
        }
        ChangeGuard = true;
        if (Sucker && optionBool(optHintPrjEnded, true))
            Sucker->Notify(Strings::HintPrjEndedTitle, Strings::fillPlaceholder(Strings::HintPrjEnded, u"%name%", Name),
                           QString(), failedProject);
        close();
        break;
    }
    case psStopped:
        saveReporting();
        DropDownloads();
        if (Sucker)
            Sucker->ProjectClosed(this);
        ChangeGuard = true;
        close();
        break;
    default:
        break;
    }
}

void TSProject::saveReporting()
{
    QString error;
    if (SaveToFile(QString(), &error))
        return;
    const QString text = QStringLiteral("Project ") + Name + QStringLiteral(": the project file could not be written: ")
                         + error;
    ProjectServices().log(text);
    if (Sucker)
        Sucker->ToStatus(text);
}

void TSProject::close()
{
    if (ProjectServices().Dispose)
        ProjectServices().Dispose(this);
}

void TSProject::announceCompletion()
{
    if (!Sucker)
        return;
    Sucker->PlaySound(QStringLiteral("ProjComplete"));
    if (!optionBool(optWebNoDialog, true) && Sucker->Windows) {
        Sucker->Windows->bringApplicationToFront();
        Sucker->Windows->showProjectTerminate(this);
    }
}

void TSProject::DropDownloads()
{
    const QList<TPluginDownload *> downloads = std::exchange(Downloads, {});
    for (TPluginDownload *download : downloads) {
        // Detached first, so the stop reaches nobody and counts nothing.
        download->SetNotifier(nullptr);
        try {
            download->SetStatus(dcStop);
        } catch (...) {
        }
        download->Free();
    }
}

// --- Journal -----------------------------------------------------------------

namespace {

// The journal's record names and the counters a finished file carries,
// as the replay reads them.
const QString JournalQueued = QStringLiteral("Queued");
const QString JournalDone = QStringLiteral("Done");
const QString JournalFiles = QStringLiteral("Files");
const QString JournalBytes = QStringLiteral("Bytes");
const QString JournalTotal = QStringLiteral("Total");
const QString JournalFirst = QStringLiteral("First");

} // namespace

TProjectJournal *TSProject::journal()
{
    if (m_replaying || File.isEmpty() || !KeepsJournal())
        return nullptr;
    if (!m_journal)
        m_journal = std::make_unique<TProjectJournal>();
    if (m_journalFile != File) {
        m_journalFile = File;
        m_journal->SetProjectFile(File);
    }
    return m_journal.get();
}

// The two records a crawl makes for each link and each file are written
// straight, not through an element: a crawl of many small pages makes
// them by the thousand a second. Their attributes are those the queue and
// the history read.
void TSProject::journalQueued(const TSQueueItem &item, bool first)
{
    TProjectJournal *kept = journal();
    if (!kept)
        return;
    kept->Begin("Queued");
    kept->Text("Url", item.Url);
    if (!item.Referer.isEmpty())
        kept->Text("Referer", item.Referer);
    const std::pair<const char *, qint32> numbers[] = {
        {"LevelIn", item.LevelIn}, {"LevelOut", item.LevelOut}, {"Parts", item.Parts}, {"Index", item.Index}};
    for (const auto &[name, value] : numbers) {
        if (value != 0)
            kept->Number(name, value);
    }
    if (item.MinDate != 0.0 && std::isfinite(item.MinDate))
        kept->Number("MinDate", qint64(std::nearbyint(item.MinDate)));
    if (!item.Subject.isEmpty())
        kept->Text("Subject", item.Subject);
    if (first)
        kept->Text("First", QStringLiteral("1"));
    kept->End();
}

void TSProject::journalDone(const QString &url, const TSHistoryItem *entry)
{
    TProjectJournal *kept = journal();
    if (!kept)
        return;
    kept->Begin("Done");
    kept->Text("Url", url);
    if (entry) {
        kept->Text("Filename", entry->Filename);
        // The time as a number: text in the local zone costs more than the
        // rest of the record.
        if (entry->Date.isValid())
            kept->Number("Stamp", entry->Date.toMSecsSinceEpoch());
        kept->Number("Size", entry->Size);
        kept->Number("Status", entry->Status);
        if (!entry->Referer.isEmpty())
            kept->Text("Referer", entry->Referer);
        const std::pair<const char *, qint32> numbers[] = {
            {"Cat", entry->Cat}, {"LevelIn", entry->LevelIn}, {"LevelOut", entry->LevelOut}, {"Duration", entry->Duration}};
        for (const auto &[name, value] : numbers) {
            if (value != 0)
                kept->Number(name, value);
        }
        if (!entry->Login.isEmpty())
            kept->Text("Login", entry->Login);
        if (!entry->Password.isEmpty())
            kept->Text("Password", TSUtils::Scramble(entry->Password));
        if (!entry->Reason.isEmpty())
            kept->Text("Reason", entry->Reason);
    }
    kept->Number("Files", CurrentFiles);
    kept->Number("Bytes", CurrentSize);
    kept->Number("Total", TotalFiles);
    kept->End();
}

void TSProject::replayJournalFile()
{
    if (File.isEmpty())
        return;
    // A kill in the middle of writing the file leaves its temporary file.
    SavedFiles::removeWriteLeftoversOf(File);
    if (!KeepsJournal())
        return;
    QFile file(TProjectJournal::PathFor(File));
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_journalFound = true;
    ReplayJournal(&file);
    // The program ended without writing the project whole: a page being
    // rewritten then may have left its temporary file. Never the home
    // folder or the root as a whole.
    const QString folder = QFileInfo(SavePath).canonicalFilePath();
    if (!folder.isEmpty() && folder != QLatin1String("/") && folder != QFileInfo(QDir::homePath()).canonicalFilePath())
        SavedFiles::removeRewriteLeftovers(folder);
}

void TSProject::ReplayJournal(QIODevice *device)
{
    m_replaying = true;
    int records = 0;
    const int skipped = TProjectJournal::ReadRecords(device, [&](const XmlElement &record) {
        ++records;
        try {
            replayRecord(record);
        } catch (const std::exception &) {
            // One record that does not apply costs only itself.
        }
    });
    m_replaying = false;
    // A last line cut by a kill is what a kill leaves; other lines that do
    // not read mean the file was damaged: the user is told.
    if (skipped > 0) {
        const QString text = QStringLiteral("Project ") + Name
                             + QStringLiteral(": %1 lines of its journal were unreadable and left out").arg(skipped);
        ProjectServices().log(text);
        if (Sucker)
            Sucker->ToStatus(text);
    }
    // The file takes in what was read at the first chance: a journal is
    // never read twice on top of a newer file.
    if (records > 0 || skipped > 0)
        LastSave = QDateTime();
}

void TSProject::replayRecord(const XmlElement &record)
{
    const auto atLeast = [&record](const QString &name, auto &counter) {
        const qint64 value = record.intAttribute(name, 0);
        using Counter = std::remove_reference_t<decltype(counter)>;
        if (value > qint64(counter) && value <= qint64(std::numeric_limits<Counter>::max()))
            counter = Counter(value);
    };
    if (record.name() == JournalQueued) {
        auto item = std::make_unique<TSQueueItem>();
        if (!item->LoadFromXml(&record) || item->Url.isEmpty())
            return;
        // A journal older than the file read again adds nothing twice.
        if (record.attribute(JournalFirst) == QLatin1String("1")) {
            // Put first by the project itself (a host's robots.txt), not
            // found as a link.
            if (History->FindByUrl(item->Url))
                return;
            const bool had = Queue->Remove(item->Url);
            if (Queue->AddFirst(std::move(item)) && !had)
                ++TotalFiles;
            return;
        }
        if (TSHandler *links = FindHandler(QStringLiteral("TSHLinks"))) {
            if (!static_cast<TSHLinks *>(links)->AddLink(item->Url))
                return;
        }
        if (Queue->Add(std::move(item)))
            ++TotalFiles;
        return;
    }
    if (record.name() == JournalDone) {
        const QString url = record.attribute(QStringLiteral("Url"));
        if (url.isEmpty())
            return;
        m_journalDone.insert(url);
        Queue->Remove(url);
        if (KeepsHistory() && record.hasAttribute(QStringLiteral("Filename"))) {
            TSHistoryItem *entry = History->FindByUrl(url);
            if (!entry)
                entry = History->Add();
            entry->LoadFromXml(&record);
            entry->Project = Name;
            const qint64 stamp = record.intAttribute(QStringLiteral("Stamp"), 0);
            // Within the years a date can hold; anything else stays unknown.
            if (stamp > 0 && stamp < qint64(253402300799000))
                entry->Date = QDateTime::fromMSecsSinceEpoch(stamp);
        }
        atLeast(JournalFiles, CurrentFiles);
        atLeast(JournalBytes, CurrentSize);
        atLeast(JournalTotal, TotalFiles);
        return;
    }
    ReplayRecord(record);
}
