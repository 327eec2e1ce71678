// The sections of the settings file that the pop-up killer ("Popups"), the
// hot keys ("Shortcuts") and the scheduler's tasks ("Scheduler") read. What
// loads saves to a section that loads into the same rules, keys and tasks,
// and saving that again gives the very same text.
#include "fuzztree.h"

#include "core/services/popup.h"
#include "core/services/schedulertask.h"
#include "core/services/shortcuts.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

QStringList sectionNames()
{
    return {QStringLiteral("Popups"),   QStringLiteral("Explorer"),   QStringLiteral("Netscape"),
            QStringLiteral("Opera"),    QStringLiteral("Heuristic"),  QStringLiteral("ScrollLock"),
            QStringLiteral("Urls"),     QStringLiteral("Titles"),     QStringLiteral("Item"),
            QStringLiteral("Value"),    QStringLiteral("Shortcuts"),  QStringLiteral("Banners"),
            QStringLiteral("PopupAdd"), QStringLiteral("DownAdd"),    QStringLiteral("PopupDirect"),
            QStringLiteral("Active"),   QStringLiteral("Scheduler"),  QStringLiteral("Task"),
            QStringLiteral("Name"),     QStringLiteral("Day"),        QStringLiteral("Time"),
            QStringLiteral("Action"),   QStringLiteral("Url"),        QStringLiteral("FileName"),
            QStringLiteral("Project"),  QStringLiteral("Download")};
}

const XmlElement *section(const XmlElement *root, const QString &name)
{
    return root->name() == name ? root : root->child(name);
}

// The three sections loaded from the document's root (or the root itself
// when it is one of them) and saved again.
QByteArray loadAndSave(const XmlElement *root)
{
    XmlDocument out(QStringLiteral("Options"));
    {
        // No browser to watch: the rules are loaded and saved only. The
        // default (the first browser on) is left off too, so that no
        // watcher starts for an input without the section.
        TSPopup popup(TSPopupServices{}, TSPopupHooks{});
        const XmlElement *popups = section(root, QStringLiteral("Popups"));
        popup.LoadFromXml(popups);
        popup.MatchTitle(QStringLiteral("Free offer - Web Browser"));
        popup.MatchUrl(QStringLiteral("http://ads.example.com/banner?id=1"));
        popup.SaveToXml(out.root()->addChild(QStringLiteral("Popups")));
        popup.SetExplorer(false);
        popup.SetNetscape(false);
        popup.SetOpera(false);
    }
    TShortCuts shortCuts(nullptr, nullptr);
    shortCuts.LoadFromXml(section(root, QStringLiteral("Shortcuts")));
    shortCuts.SaveToXml(out.root()->addChild(QStringLiteral("Shortcuts")));
    XmlElement *tasks = out.root()->addChild(QStringLiteral("Scheduler"));
    if (const XmlElement *scheduler = section(root, QStringLiteral("Scheduler"))) {
        for (const XmlElement *element : scheduler->children()) {
            TSchedulerTask task;
            task.LoadFromXml(element, [](const QString &) {});
            task.SaveToXml(tasks->addChild(element->name()));
        }
    }
    return out.saveToData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_optionsections";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    XmlDocument doc;
    FuzzTree tree(data, size);
    if (!tree.build(doc, QStringLiteral("Options"), sectionNames()))
        return 0;
    const QByteArray s1 = loadAndSave(doc.root());
    keepWritten(s1);
    XmlDocument again;
    if (!again.loadFromData(s1))
        fuzzFail("the saved sections do not load", s1);
    const QByteArray s2 = loadAndSave(again.root());
    if (sameLineEnds(s1) != sameLineEnds(s2))
        fuzzFail("the sections changed from one save to the next", s1, s2);
    return 0;
}
