#include "core/engine/projects.h"

#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/project.h"
#include "core/engine/projectservices.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "base/filesafety.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "base/xmldocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// The load progress window runs the event loop on one call in this many.
constexpr int ProgressEventsEvery = 10;

void log(const QString &text)
{
    if (Sucker)
        Sucker->Log(text);
}

// One log line and one box for a project file that cannot be opened; the
// file itself stays as it is.
void showLoadError(const QString &fileName, const QString &why)
{
    log(QStringLiteral("Project not opened: ") + fileName + QStringLiteral(": ") + why);
    if (Sucker)
        Sucker->Windows->showMessage(Strings::formatText(Strings::ErrorProject, {fileName, why}));
}

} // namespace

TSProjects::TSProjects() = default;

TSProjects::~TSProjects()
{
    qDeleteAll(m_items);
}

TSProject *TSProjects::append(std::unique_ptr<TSProject> project)
{
    TSProject *raw = project.release();
    m_items.append(raw);
    listChanged(true);
    return raw;
}

TSProject *TSProjects::AddWeb()
{
    return append(std::make_unique<TPWeb>());
}

TSProject *TSProjects::AddFtp()
{
    return append(std::make_unique<TPFtp>());
}

TSProject *TSProjects::AddNntp()
{
    return append(std::make_unique<TPNntp>());
}

void TSProjects::Add(TSProject *project)
{
    if (!project)
        return;
    m_items.append(project);
    listChanged(true);
}

void TSProjects::listChanged(bool joined) const
{
    if (OnListChanged)
        OnListChanged(joined);
}

void TSProjects::Remove(qint32 Id)
{
    if (m_items.removeIf([Id](const TSProject *p) { return p->Id == Id; }) > 0)
        listChanged(false);
}

namespace {

// One spelling per file: two names of one file (a link, "x/../p.spf") must
// never give two projects writing it. A file that is gone has no canonical
// name; its absolute clean path stands in.
QString fileKey(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool TSProjects::isOpen(const QString &fileName) const
{
    return findByFile(fileName) != nullptr;
}

TSProject *TSProjects::findByFile(const QString &fileName) const
{
    if (fileName.isEmpty())
        return nullptr;
    const QString key = fileKey(fileName);
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const TSProject *p) { return !p->File.isEmpty() && fileKey(p->File) == key; });
    return found != m_items.end() ? *found : nullptr;
}

void TSProjects::LoadFromXml(const XmlElement *Element)
{
    IndexElement = Element ? Element->clone() : std::make_unique<XmlElement>(QStringLiteral("Projects"));
}

std::unique_ptr<TSProject> TSProjects::readProject(const QString &FileName, XmlDocument &doc)
{
    // The progress window of the load: open from the first step to the last.
    const auto progress = ProjectServices().SaveProgress;
    const QString caption = QFileInfo(FileName).fileName() + QStringLiteral(" - 1/1");
    const auto closeProgress = [&] {
        if (progress)
            progress(caption, 1, 1);
    };
    try {
        if (progress)
            progress(caption, 0, 1);
        int calls = 0;
        const bool read = doc.loadFromFile(FileName, [&](qint64 done, qint64 total) {
            if (!progress || total <= 0)
                return;
            // Scaled to per mille, so that the window never closes early.
            progress(caption, int(std::min<qint64>(done * 1000 / total, 999)), 1000);
            if (++calls % ProgressEventsEvery == 0)
                QCoreApplication::processEvents();
        });
        closeProgress();
        if (!read) {
            showLoadError(FileName, doc.errorString());
            return nullptr;
        }
        const XmlElement *root = doc.root();
        if (!root->hasAttribute(QStringLiteral("Type"))) {
            showLoadError(FileName, Strings::ProjectNoType);
            return nullptr;
        }
        std::unique_ptr<TSProject> project = TSProject::Create(root->attribute(QStringLiteral("Type")));
        if (!project) {
            showLoadError(FileName,
                          Strings::formatText(Strings::ProjectUnknownType, {root->attribute(QStringLiteral("Type"))}));
            return nullptr;
        }
        project->File = FileName;
        if (!project->ReadFromXml(root)) {
            showLoadError(FileName, Strings::ProjectIncomplete);
            return nullptr;
        }
        return project;
    } catch (const std::exception &e) {
        closeProgress();
        showLoadError(FileName, QString::fromUtf8(e.what()));
        return nullptr;
    }
}

TSProject *TSProjects::addRead(std::unique_ptr<TSProject> project, const XmlDocument &doc)
{
    project->LoadDownloads(doc.root());
    TSProject *added = append(std::move(project));
    if (Sucker)
        Sucker->DoProjectAdded(added);
    return added;
}

TSProject *TSProjects::LoadProject(const QString &FileName)
{
    XmlDocument doc;
    std::unique_ptr<TSProject> project = readProject(FileName, doc);
    return project ? addRead(std::move(project), doc) : nullptr;
}

void TSProjects::LoadAll()
{
    if (!IndexElement)
        return;
    const std::unique_ptr<XmlElement> index = std::move(IndexElement);
    // Every file that does not open is named in one box at the end.
    QStringList unread;
    const auto refuse = [&](const QString &file, const QString &why) {
        // Kept in the index: the file may be readable again later.
        UnreadFiles.append(file);
        log(QStringLiteral("Project not opened: ") + why);
        unread.append(why);
    };
    for (const XmlElement *entry : index->children()) {
        const QString file = entry->attribute(QStringLiteral("File"));
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        try {
            QString why;
            std::unique_ptr<TSProject> project = TSProject::LoadFromFile(file, &why);
            if (!project) {
                refuse(file, why);
                continue;
            }
            TSProject *added = append(std::move(project));
            if (Sucker)
                Sucker->DoProjectAdded(added);
        } catch (const std::exception &e) {
            refuse(file, file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }
    if (!unread.isEmpty() && Sucker)
        Sucker->Windows->showMessage(
            Strings::formatText(Strings::ErrorProjectsStart, {unread.join(QStringLiteral("\r\n"))}));
}

void TSProjects::SaveToXml(XmlElement *Element, bool SaveFiles) const
{
    if (!Element)
        return;
    Element->setName(QStringLiteral("Projects"));
    for (TSProject *project : m_items) {
        Element->addChild(QStringLiteral("Project"))->setAttribute(QStringLiteral("File"), project->File);
        QString why;
        if (SaveFiles && !project->SaveToFile(QString(), &why))
            log(QStringLiteral("Project not saved: ") + project->Name + QStringLiteral(": ") + why);
    }
    for (const QString &file : UnreadFiles) {
        if (!isOpen(file))
            Element->addChild(QStringLiteral("Project"))->setAttribute(QStringLiteral("File"), file);
    }
}

QString TSProjects::OutsideWarning(const QString &SavePath, const QString &DownloadDir)
{
    QString savePath = SavePath;
    savePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (FileSafety::liesInside(savePath, DownloadDir))
        return QString();
    return QStringLiteral("This project saves its files in \"%1\", outside the download folder \"%2\".")
        .arg(savePath, DownloadDir);
}

TSProject *TSProjects::Reopen(const QString &FileName, bool FromOutside)
{
    if (isOpen(FileName))
        return nullptr;
    // The file is read and checked first: a file that is no project says so
    // without a question about how to go on with it.
    XmlDocument doc;
    std::unique_ptr<TSProject> project = readProject(FileName, doc);
    if (!project)
        return nullptr;
    QString warning;
    if (FromOutside)
        warning = OutsideWarning(project->SavePath, Sucker ? Sucker->Options->GetStr(optDownloadDir) : QString());
    const TReopenChoice choice = Sucker ? Sucker->Windows->askProjectReopen(FileName, warning) : TReopenChoice();
    // The project read is dropped unseen: it has made no download yet.
    if (!choice.Accepted)
        return nullptr;
    TSProject *added = addRead(std::move(project), doc);
    ApplyReopenChoice(added, choice);
    return added;
}

TSProject *TSProjects::ReopenFailures(const QString &FileName)
{
    if (TSProject *open = findByFile(FileName))
        return open;
    XmlDocument doc;
    std::unique_ptr<TSProject> project = readProject(FileName, doc);
    if (!project)
        return nullptr;
    TSProject *added = addRead(std::move(project), doc);
    // Retry Broken Links, not started: with nothing left in its queue any
    // other way of going on would end the project again at once.
    TReopenChoice choice;
    choice.Requeue = 2;
    choice.AutoStart = false;
    ApplyReopenChoice(added, choice);
    return added;
}

void TSProjects::ApplyReopenChoice(TSProject *Project, const TReopenChoice &Choice)
{
    Project->Requeue = Choice.Requeue;
    if (Choice.Requeue == 0
        && Project->Queue->Count() + Project->Downloads.size() + Project->StartPoints->CountNew() == 0) {
        // A file written at completion says completed already; the
        // completion still has to run for the project to leave the list.
        if (Project->Status == psCompleted)
            Project->Status = psPaused;
        Project->SetStatus(psCompleted);
        return;
    }
    Project->SetStatus(Choice.AutoStart ? psWaiting : psPaused);
}
