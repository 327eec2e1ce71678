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
        const QByteArray after = MendPage(before, page, targets);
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
    // Where each reference stands, and what goes there.
    struct Hit
    {
        qsizetype At;
        qsizetype Length;
        QByteArray Address;
    };
    std::vector<Hit> hits;
    for (auto target = targets.cbegin(); target != targets.cend(); ++target) {
        // Most pages name few of the files: the file's own name is looked
        // for before the reference from this page is worked out.
        if (!page.contains(QFileInfo(target.key()).fileName().toUtf8()))
            continue;
        const QByteArray reference = TSHLinks::LocalReference(pageFile, target.key()).toUtf8();
        if (reference.isEmpty())
            continue;
        QByteArray address;
        for (qsizetype at = page.indexOf(reference); at >= 0; at = page.indexOf(reference, at + 1)) {
            const qsizetype end = at + reference.size();
            if (at == 0 || !menderOpens(page.at(at - 1)) || (end < page.size() && !menderCloses(page.at(end))))
                continue;
            if (address.isEmpty())
                address = menderAddress(target.value());
            hits.push_back({at, reference.size(), address});
        }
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
