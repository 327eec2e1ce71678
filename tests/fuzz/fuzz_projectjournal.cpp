// A web project's journal, read over a project as the program opens it
// after a kill: any bytes, a line cut short, lines of garbage. What reads
// is applied, the rest passed over; the project then saves to a file that
// opens again with the same queue and history.
#include "fuzzproject.h"
#include "fuzztree.h"

#include "core/engine/history.h"
#include "core/engine/project.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"

#include <QBuffer>
#include <QCoreApplication>

#include <exception>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Items taken out of a history are freed once the event loop turns.
    static int argc = 1;
    static char name[] = "fuzz_projectjournal";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    TPWeb project;
    project.Name = QStringLiteral("Journal");
    project.AddLinksHandler();
    QBuffer journal;
    journal.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    journal.open(QIODevice::ReadOnly);
    project.ReplayJournal(&journal);

    const QByteArray saved = fuzzSavedProject(project);
    XmlDocument doc;
    if (!doc.loadFromData(saved))
        fuzzFail("a project after its journal does not save to a file that loads", saved);
    std::unique_ptr<TSProject> again = TSProject::Create(QStringLiteral("Web"));
    try {
        if (!again->LoadFromXml(doc.root()))
            fuzzFail("a project after its journal does not open again", saved);
    } catch (const std::exception &) {
        fuzzFail("a project after its journal throws when opened again", saved);
    }
    if (again->Queue->Count() != project.Queue->Count() || again->History->Count() != project.History->Count())
        fuzzFail("a project after its journal lost records", saved, fuzzSavedProject(*again));
    QCoreApplication::processEvents();
    return 0;
}
