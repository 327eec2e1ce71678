#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TSProject;
class XmlDocument;
class XmlElement;
struct TReopenChoice;

// The controller's list of open projects: makes new projects of the three
// kinds, opens project files by their "Type" and keeps the "Projects" index
// of the settings document. A project leaves the list when it is completed
// or stopped and is then destroyed by the controller; the list frees only
// the projects still listed when it goes itself.
class TSProjects
{
public:
    TSProjects();
    ~TSProjects();

    TSProjects(const TSProjects &) = delete;
    TSProjects &operator=(const TSProjects &) = delete;

    // A new project of that kind, appended and returned.
    TSProject *AddWeb();
    TSProject *AddFtp();
    TSProject *AddNntp();
    // Appends a project made elsewhere; the list takes it over.
    void Add(TSProject *project);
    // Every project with that Id leaves the list; none is destroyed.
    void Remove(qint32 Id);
    int Count() const { return int(m_items.size()); }
    TSProject *GetItem(int Index) const { return m_items.at(Index); }
    TSProject *Items(int Index) const { return GetItem(Index); }

    // Keeps a copy of the stored index (none: an empty one) for LoadAll.
    void LoadFromXml(const XmlElement *Element);
    // Reads a project file and appends the project, announcing it. Errors
    // reading the file are shown to the user; a file of another type or a
    // project that does not read gives null without a message.
    TSProject *LoadProject(const QString &FileName);
    // Opens every project of the stored index whose file exists. An entry
    // whose file exists but does not open is logged and kept in the index.
    void LoadAll();
    // Names the element "Projects" and lists one "Project" with its "File"
    // per open project, then the kept entries; with SaveFiles every open
    // project also writes its own file.
    void SaveToXml(XmlElement *Element, bool SaveFiles) const;

    // Opens a project file the way the main window does: nothing when it is
    // open already; otherwise the file is read and checked, then the user
    // chooses in the reopen dialog how the project goes on, and the project
    // joins the list with its downloads only on OK. For a file that came
    // from outside the program (command line, another instance) a save
    // folder outside the download folder is shown in the dialog first.
    TSProject *Reopen(const QString &FileName, bool FromOutside);
    // The warning for a project whose save folder lies outside the download
    // folder; empty when it lies inside.
    static QString OutsideWarning(const QString &SavePath, const QString &DownloadDir);
    // Opens a project file to go through what failed in its last run, with
    // no question: the project of that file when it is open already;
    // otherwise the project joins the list paused and, once started, tries
    // its failed downloads again. Null when the file does not read (the
    // user is told, as LoadProject does).
    TSProject *ReopenFailures(const QString &FileName);
    // Whether the project of this file is open (the same file by any
    // path that leads to it).
    bool isOpen(const QString &fileName) const;
    // The open project of this file, or null.
    TSProject *findByFile(const QString &fileName) const;
    // Sets the re-queue mode and the status the user chose.
    static void ApplyReopenChoice(TSProject *Project, const TReopenChoice &Choice);

    // Called when a project joins (true) or leaves (false) the list.
    std::function<void(bool joined)> OnListChanged;

    // The stored index, kept until LoadAll uses it.
    std::unique_ptr<XmlElement> IndexElement;
    // Index entries whose file exists but did not open at start-up.
    QStringList UnreadFiles;

private:
    TSProject *append(std::unique_ptr<TSProject> project);
    // A project file read into doc and a project not yet listed, without
    // its downloads; errors reading the file are shown, as LoadProject says.
    std::unique_ptr<TSProject> readProject(const QString &FileName, XmlDocument &doc);
    // Makes the downloads of a project readProject gave, lists and
    // announces it.
    TSProject *addRead(std::unique_ptr<TSProject> project, const XmlDocument &doc);
    void listChanged(bool joined) const;

    QList<TSProject *> m_items;
};
