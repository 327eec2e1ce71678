// Project files, read as the program opens them. A file that opens must
// save to one that opens again, and saving that must give the same text:
// a project that is saved and reopened keeps its limits, start points,
// queue, history and handlers as they were.
#include "fuzzproject.h"
#include "fuzztree.h"

#include "core/engine/history.h"
#include "core/engine/project.h"
#include "core/engine/projectservices.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"

#include <QCoreApplication>

#include <exception>
#include <memory>

namespace {

QStringList projectNames()
{
    return {
        // The project and its kinds.
        QStringLiteral("Project"), QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("MaxSize"),
        QStringLiteral("MaxFiles"), QStringLiteral("CurrentSize"), QStringLiteral("CurrentFiles"),
        QStringLiteral("MinFileSize"), QStringLiteral("MaxFileSize"), QStringLiteral("MinDate"),
        QStringLiteral("MaxDate"), QStringLiteral("AcceptFormats"), QStringLiteral("DenyFormats"),
        QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("SavePath"),
        QStringLiteral("TotalFiles"), QStringLiteral("Status"), QStringLiteral("Priority"),
        QStringLiteral("SaveFiles"), QStringLiteral("History"), QStringLiteral("Downloads"),
        QStringLiteral("StartPoints"), QStringLiteral("Queue"), QStringLiteral("Handlers"),
        QStringLiteral("Proxy"), QStringLiteral("Cookies"), QStringLiteral("Confirm"),
        QStringLiteral("RandomProxy"), QStringLiteral("Wait"), QStringLiteral("Robots"),
        // Start points.
        QStringLiteral("StartPoint"), QStringLiteral("Address"), QStringLiteral("Id"), QStringLiteral("LevelIn"),
        QStringLiteral("LevelOut"), QStringLiteral("Level"), QStringLiteral("Mask"), QStringLiteral("Expert"),
        QStringLiteral("LastHeader"), QStringLiteral("Http"), QStringLiteral("Ftp"), QStringLiteral("Nntp"),
        // Queue and history items.
        QStringLiteral("Item"), QStringLiteral("Url"), QStringLiteral("Referer"), QStringLiteral("Subject"),
        QStringLiteral("Index"), QStringLiteral("Parts"), QStringLiteral("Filename"), QStringLiteral("Date"),
        QStringLiteral("Size"), QStringLiteral("Project"), QStringLiteral("Cat"), QStringLiteral("Login"),
        QStringLiteral("Duration"),
        // Handlers.
        QStringLiteral("Links"), QStringLiteral("Emails"), QStringLiteral("NewsLinks"), QStringLiteral("Files"),
        QStringLiteral("Email"), QStringLiteral("File"), QStringLiteral("Link"), QStringLiteral("Value"),
        QStringLiteral("Binaries"), QStringLiteral("Cyclic"),
    };
}

// As the project list opens a file, from bytes; a thrown error is a
// refusal the list reports, as is a null project.
std::unique_ptr<TSProject> open(const XmlDocument &doc)
{
    const XmlElement *root = doc.root();
    if (root->name().compare(QLatin1String("Project"), Qt::CaseInsensitive) != 0)
        return nullptr;
    try {
        std::unique_ptr<TSProject> project = TSProject::Create(root->attribute(QStringLiteral("Type")));
        if (!project || !project->LoadFromXml(root))
            return nullptr;
        return project;
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Items taken out of a history are freed once the event loop turns.
    static int argc = 1;
    static char name[] = "fuzz_project";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QStringList names = projectNames();

    XmlDocument input;
    if (!FuzzTree(data, size).build(input, QStringLiteral("Project"), names))
        return 0;
    const std::unique_ptr<TSProject> first = open(input);
    if (!first)
        return 0;
    const QByteArray s1 = fuzzSavedProject(*first);

    XmlDocument saved;
    if (!saved.loadFromData(s1))
        fuzzFail("a saved project file does not load", s1);
    const std::unique_ptr<TSProject> second = open(saved);
    if (!second)
        fuzzFail("a saved project does not open again", s1);
    if (second->TypeName() != first->TypeName() || second->StartPoints->Count() != first->StartPoints->Count()
        || second->Queue->Count() != first->Queue->Count() || second->History->Count() != first->History->Count()
        || second->HandlerCount() != first->HandlerCount())
        fuzzFail("a reopened project lost records", s1, fuzzSavedProject(*second));
    const QByteArray s2 = fuzzSavedProject(*second);
    if (sameLineEnds(s1) != sameLineEnds(s2))
        fuzzFail("a project changed from one save to the next", s1, s2);
    QCoreApplication::processEvents();
    return 0;
}
