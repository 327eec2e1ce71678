#include "core/engine/linkmender.h"

#include "contract/notifier.h"
#include "core/engine/handler.h"
#include "core/engine/history.h"
#include "core/engine/hlinks.h"
#include "core/engine/projectservices.h"
#include "base/utils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// The saved files of an earlier run read as pages, by their extension.
bool menderPageName(const QString &fileName)
{
    static const QStringList pages = {QStringLiteral("htm"),  QStringLiteral("html"), QStringLiteral("shtml"),
                                      QStringLiteral("xhtml"), QStringLiteral("php"),  QStringLiteral("asp"),
                                      QStringLiteral("aspx"), QStringLiteral("jsp")};
    return pages.contains(QFileInfo(fileName).suffix().toLower());
}

// Where a link's value may start and end, as the page rewriting reads values.
bool menderOpens(char c)
{
    return c == '"' || c == '\'' || c == '=';
}

bool menderCloses(char c)
{
    return c == '"' || c == '\'' || c == '>' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An address as it may stand in a value, quoted or not.
QByteArray menderAddress(const QString &address)
{
    QByteArray text = TSUtils::urlWithoutLogin(address).toUtf8();
    text.replace('"', "%22").replace('\'', "%27").replace('<', "%3C").replace('>', "%3E").replace(' ', "%20");
    return text;
}

// Finds many names in a page in one pass over the page: a crawl may end
// with thousands of files that did not arrive and hundreds of pages to look
// through, and a search for each name in each page would make the project's
// end take longer than its crawl. The names are kept as a tree
// of their bytes, where each node also knows the longest end of its text
// that begins another name (where the pass goes on after a mismatch).
class MenderNames
{
public:
    explicit MenderNames(const std::vector<QByteArray> &names) : m_nameCount(names.size())
    {
        // The tree is built with a list of children per node, then laid out
        // flat, each node's children side by side in byte order.
        std::vector<std::vector<std::pair<uchar, int>>> children(1);
        m_nodes.emplace_back();
        m_nameNodes.reserve(names.size());
        for (const QByteArray &name : names) {
            int node = 0;
            for (const char c : name) {
                int next = 0;
                for (const auto &[edge, child] : children[size_t(node)]) {
                    if (edge == uchar(c)) {
                        next = child;
                        break;
                    }
                }
                if (next == 0) {
                    next = int(m_nodes.size());
                    m_nodes.emplace_back();
                    m_nodes.back().depth = m_nodes[size_t(node)].depth + 1;
                    children.emplace_back();
                    children[size_t(node)].emplace_back(uchar(c), next);
                }
                node = next;
            }
            m_nodes[size_t(node)].ends = true;
            m_nameNodes.push_back(node);
        }
        for (size_t node = 0; node < m_nodes.size(); ++node) {
            std::sort(children[node].begin(), children[node].end());
            m_nodes[node].firstEdge = int(m_edges.size());
            m_nodes[node].edgeCount = int(children[node].size());
            for (const auto &[edge, child] : children[node])
                m_edges.push_back({edge, child});
        }
        for (const auto &[edge, child] : children[0])
            m_rootNext[edge] = child;
        // Breadth first, so that a node's fallback is known before its
        // children's.
        std::vector<int> order;
        order.reserve(m_nodes.size());
        for (const auto &[edge, child] : children[0])
            order.push_back(child);
        for (size_t i = 0; i < order.size(); ++i) {
            const int node = order[i];
            for (const auto &[edge, child] : children[size_t(node)]) {
                int fallback = m_nodes[size_t(node)].fallback;
                int next = childOf(fallback, edge);
                while (next == 0 && fallback != 0) {
                    fallback = m_nodes[size_t(fallback)].fallback;
                    next = childOf(fallback, edge);
                }
                Node &entry = m_nodes[size_t(child)];
                entry.fallback = next;
                entry.nameBelow = m_nodes[size_t(next)].ends ? next : m_nodes[size_t(next)].nameBelow;
                order.push_back(child);
            }
        }
    }

    // For each name, in the order given, whether the page holds it; an
    // empty name is in every page.
    std::vector<bool> found(const QByteArray &page) const
    {
        std::vector<bool> seen(m_nodes.size(), false);
        seen[0] = true;
        int node = 0;
        for (const char byte : page) {
            node = step(node, uchar(byte));
            // Each name ending here, this node's own and those ending its
            // text, once per page.
            for (int at = nameAt(node); at != 0 && !seen[size_t(at)]; at = m_nodes[size_t(at)].nameBelow)
                seen[size_t(at)] = true;
        }
        std::vector<bool> result(m_nameCount);
        for (size_t i = 0; i < m_nameCount; ++i)
            result[i] = seen[size_t(m_nameNodes[i])];
        return result;
    }

    // Calls match(name, at) for every place at where one of the names
    // begins, overlapping ones included; a name given twice is told twice.
    // Empty names are never told.
    template<typename Match>
    void eachPlace(const QByteArray &page, Match match) const
    {
        std::vector<std::vector<size_t>> namesOf(m_nodes.size());
        for (size_t i = 0; i < m_nameCount; ++i)
            namesOf[size_t(m_nameNodes[i])].push_back(i);
        int node = 0;
        for (qsizetype end = 0; end < page.size(); ++end) {
            node = step(node, uchar(page.at(end)));
            for (int at = nameAt(node); at != 0; at = m_nodes[size_t(at)].nameBelow) {
                for (const size_t name : namesOf[size_t(at)])
                    match(name, end + 1 - m_nodes[size_t(at)].depth);
            }
        }
    }

private:
    struct Node
    {
        qsizetype depth = 0; // the length of this node's text
        int firstEdge = 0;   // its children in m_edges
        int edgeCount = 0;
        int fallback = 0;    // the node of the longest proper end of this text
        int nameBelow = 0;   // the nearest fallback where a name ends
        bool ends = false;   // a name ends here
    };

    struct Edge
    {
        uchar byte;
        int child;
    };

    int step(int node, uchar c) const
    {
        while (node != 0) {
            if (const int next = childOf(node, c))
                return next;
            node = m_nodes[size_t(node)].fallback;
        }
        return m_rootNext[c];
    }

    // The node itself when a name ends there, else the nearest fallback
    // where one does.
    int nameAt(int node) const
    {
        return m_nodes[size_t(node)].ends ? node : m_nodes[size_t(node)].nameBelow;
    }

    int childOf(int node, uchar c) const
    {
        if (node == 0)
            return m_rootNext[c];
        const Node &entry = m_nodes[size_t(node)];
        const Edge *first = m_edges.data() + entry.firstEdge;
        const Edge *last = first + entry.edgeCount;
        // Most nodes have one child or a few; the ones near the root many.
        if (entry.edgeCount > 8)
            first = std::lower_bound(first, last, c, [](const Edge &edge, uchar byte) { return edge.byte < byte; });
        for (; first != last && first->byte <= c; ++first) {
            if (first->byte == c)
                return first->child;
        }
        return 0;
    }

    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    std::array<int, 256> m_rootNext {};
    std::vector<int> m_nameNodes;
    size_t m_nameCount = 0;
};

// The file names of the targets, in the targets' order.
std::vector<QByteArray> menderTargetNames(const TLinkMender::Targets &targets)
{
    std::vector<QByteArray> names;
    names.reserve(size_t(targets.size()));
    for (auto target = targets.cbegin(); target != targets.cend(); ++target)
        names.push_back(QFileInfo(target.key()).fileName().toUtf8());
    return names;
}

// The page mended, with finder built on the names of the same targets.
QByteArray menderMendPage(const QByteArray &page, const QString &pageFile, const TLinkMender::Targets &targets,
                          const MenderNames &finder)
{
    // Where each reference stands, and what goes there.
    struct Hit
    {
        qsizetype At;
        qsizetype Length;
        QByteArray Address;
    };
    std::vector<Hit> hits;
    // Most pages name few of the files: the file's own name is looked for
    // before the reference from this page is worked out.
    const std::vector<bool> named = finder.found(page);
    std::vector<QByteArray> references;
    std::vector<TLinkMender::Targets::const_iterator> referenced;
    size_t index = 0;
    for (auto target = targets.cbegin(); target != targets.cend(); ++target) {
        if (!named[index++])
            continue;
        QByteArray reference = TSHLinks::LocalReference(pageFile, target.key()).toUtf8();
        if (reference.isEmpty())
            continue;
        references.push_back(std::move(reference));
        referenced.push_back(target);
    }
    if (references.empty())
        return page;
    // Every place of every reference, found in one more pass; kept by
    // reference, in the order of the places.
    std::vector<std::vector<qsizetype>> places(references.size());
    MenderNames(references).eachPlace(page, [&](size_t reference, qsizetype at) {
        const qsizetype end = at + references[reference].size();
        if (at > 0 && menderOpens(page.at(at - 1)) && (end == page.size() || menderCloses(page.at(end))))
            places[reference].push_back(at);
    });
    for (size_t i = 0; i < references.size(); ++i) {
        if (places[i].empty())
            continue;
        const QByteArray address = menderAddress(referenced[i].value());
        for (const qsizetype at : places[i])
            hits.push_back({at, references[i].size(), address});
    }
    if (hits.empty())
        return page;
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.At < b.At; });
    QByteArray result;
    result.reserve(page.size() + qsizetype(hits.size()) * 32);
    qsizetype copied = 0;
    for (const Hit &hit : hits) {
        if (hit.At < copied)
            continue;
        result.append(page.constData() + copied, hit.At - copied);
        result += hit.Address;
        copied = hit.At + hit.Length;
    }
    result.append(page.constData() + copied, page.size() - copied);
    return result;
}

} // namespace

void TLinkMender::TargetFailed(const QString &address, const QStringList &localNames, bool refused)
{
    for (const QString &name : localNames) {
        if (name.isEmpty())
            continue;
        if (refused) {
            if (!m_failed.contains(name))
                m_refused.insert(name, address);
        } else {
            m_refused.remove(name);
            m_failed.insert(name, address);
        }
    }
}

void TLinkMender::takeHistory(const TSHistory *history)
{
    if (!history)
        return;
    for (int i = 0; i < history->Count(); ++i) {
        const TSHistoryItem *item = history->GetItem(i);
        if (item->Filename.isEmpty())
            continue;
        if (item->Status == dsFailed && !m_failed.contains(item->Filename))
            TargetFailed(item->Url, {item->Filename}, false);
        else if (item->Status == dsStopped && !m_refused.contains(item->Filename))
            TargetFailed(item->Url, {item->Filename}, true);
    }
    // Its pages are looked at only when something did not arrive.
    if (m_failed.isEmpty() && m_refused.isEmpty())
        return;
    for (int i = 0; i < history->Count(); ++i) {
        const TSHistoryItem *item = history->GetItem(i);
        if (item->Status == dsDone && menderPageName(item->Filename))
            m_pages.insert(item->Filename);
    }
}

int TLinkMender::Mend(const TSHistory *history, const std::function<bool(const QString &)> &inside)
{
    // An earlier run may have left failures behind as well.
    takeHistory(history);
    if (m_failed.isEmpty() && m_refused.isEmpty()) {
        m_pages.clear();
        return 0;
    }
    Targets targets = m_failed;
    for (auto refused = m_refused.cbegin(); refused != m_refused.cend(); ++refused) {
        if (!QFileInfo::exists(refused.key()))
            targets.insert(refused.key(), refused.value());
    }
    const MenderNames finder(menderTargetNames(targets));
    int mended = 0;
    for (const QString &page : std::as_const(m_pages)) {
        const QFileInfo info(page);
        if (targets.contains(page) || info.isSymLink() || !info.isFile() || info.size() > TSHandler::MaxContentSize
            || !inside(page))
            continue;
        QFile in(page);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray before = in.readAll();
        in.close();
        const QByteArray after = menderMendPage(before, page, targets, finder);
        if (after == before)
            continue;
        QSaveFile out(page);
        if (out.open(QIODevice::WriteOnly) && out.write(after) == after.size() && out.commit()) {
            ++mended;
            ProjectServices().log(QStringLiteral("PWEB Links to files that did not arrive put back online in: ") + page,
                                  true);
        } else {
            ProjectServices().log(QStringLiteral("PWEB Could not put back the links of ") + page + QStringLiteral(": ")
                                  + out.errorString());
        }
    }
    m_pages.clear();
    return mended;
}

QByteArray TLinkMender::MendPage(const QByteArray &page, const QString &pageFile, const Targets &targets)
{
    return menderMendPage(page, pageFile, targets, MenderNames(menderTargetNames(targets)));
}
