// Link extraction speed: our parser beside libxml2's HTML parser on the same
// files. Usage: bench_htmlparser [folder] [rounds]  (default /usr/share/doc, 5)
#include "base/htmlparser.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <cstdio>

#ifdef HAVE_LIBXML2
#include <libxml/HTMLparser.h>

// Walks depth first, with siblings in the loop and children by recursion. Each listed attribute's
// value is lowercased into a set, so a value repeated within a page counts once.
static void collectXml(xmlNode *node, QSet<QByteArray> &links)
{
    static const char *const names[] = {"href", "src", "background", "action", "value", "archive", "code"};
    for (xmlNode *n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            for (const char *name : names) {
                // xmlGetProp returns null when the attribute is absent, and otherwise a copy that
                // must go back through xmlFree.
                if (xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(name))) {
                    links.insert(QByteArray(reinterpret_cast<const char *>(v)).toLower());
                    xmlFree(v);
                }
            }
        }
        collectXml(n->children, links);
    }
}
#endif

int main(int argc, char **argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/doc");
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;

    QList<QByteArray> pages;
    qint64 bytes = 0;
    // Collects *.html and *.htm files in every subfolder. A file that cannot be opened is skipped
    // and not counted in bytes.
    QDirIterator it(folder, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) {
            pages.append(f.readAll());
            bytes += pages.last().size();
        }
    }
    if (pages.isEmpty()) {
        std::printf("no HTML files under %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("corpus: %lld files, %.1f MB, %d rounds\n", qlonglong(pages.size()), bytes / 1e6, rounds);

    qint64 ourLinks = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        // Reset each round, so the printed count is per round and not summed over the rounds.
        ourLinks = 0;
        for (const QByteArray &page : pages) {
            // A fresh parser for each page.
            THtmlParser parser;
            parser.LoadFromData(page);
            QStringList links;
            parser.GetLinks(links, true);
            // Counts list entries, which may repeat, while the libxml2 side counts distinct
            // lowercased values, so the two link counts can differ.
            ourLinks += links.size();
        }
    }
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    // The rate is bytes × rounds / 1e6 / seconds; for example, 50 MB over 5 rounds in 2.5 s gives
    // 100 MB/s.
    std::printf("sivano  : %8.1f MB/s  (%lld links per round)\n", bytes * rounds / 1e6 / ourSeconds, ourLinks);

#ifdef HAVE_LIBXML2
    qint64 xmlLinks = 0;
    timer.restart();
    for (int r = 0; r < rounds; ++r) {
        xmlLinks = 0;
        for (const QByteArray &page : pages) {
            // RECOVER still builds a tree from malformed pages, NONET keeps the parser off the
            // network, and NOERROR and NOWARNING silence its reports. A null document is skipped.
            htmlDocPtr doc = htmlReadMemory(page.constData(), int(page.size()), nullptr, nullptr,
                                            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER);
            if (!doc)
                continue;
            QSet<QByteArray> links;
            collectXml(xmlDocGetRootElement(doc), links);
            xmlLinks += links.size();
            xmlFreeDoc(doc);
        }
    }
    const double xmlSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("libxml2 : %8.1f MB/s  (%lld attribute links per round)\n", bytes * rounds / 1e6 / xmlSeconds, xmlLinks);
    // Above 1 means libxml2 took longer than the parser above.
    std::printf("ratio   : %.2f\n", xmlSeconds / ourSeconds);
#else
    std::printf("libxml2 : not available at build time\n");
#endif
    return 0;
}
