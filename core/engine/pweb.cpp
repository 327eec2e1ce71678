#include "core/engine/pweb.h"

#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "base/commatext.h"
#include "core/engine/hlinks.h"
#include "core/engine/projectjournal.h"
#include "core/engine/projectservices.h"
#include "core/engine/queue.h"
#include "core/engine/robotsrules.h"
#include "core/engine/startpoint.h"
#include "base/filesafety.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A robots.txt bigger than this is read only this far.
constexpr qint64 MaxRobotsSize = 512 * 1024;

bool supportRobot()
{
    return Sucker && Sucker->Options && Sucker->Options->GetBool(optSupportRobot);
}

bool isWebAddress(const QString &lower)
{
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
}

// The link as the rule reads it: cut before its last blank or double quote
// (which the parser leaves after the address), as written in the page.
QString rawLinkOf(const QString &link)
{
    const qsizetype cut = std::max(link.lastIndexOf(QLatin1Char(' ')), link.lastIndexOf(QLatin1Char('"')));
    return cut >= 0 ? link.left(cut) : link;
}

// An address for the log: a "user:password@" part is left out.
QString loggable(const QString &address)
{
    static const QRegularExpression login(QStringLiteral("^(\\s*[A-Za-z][A-Za-z0-9+.-]*://)[^/@]*@"));
    // Nearly every link of a page has no "@": the expression is spared.
    if (!address.contains(QLatin1Char('@')))
        return address;
    QString text = address;
    return text.replace(login, QStringLiteral("\\1"));
}

// A link no server would take is left out, with one short line in the log
// instead of the whole link in every line that follows it.
bool linkTooLong(const QString &link)
{
    if (link.size() <= TPWeb::MaxLinkLength)
        return false;
    ProjectServices().log(QStringLiteral("PWEB Link left out, %1 characters: ").arg(link.size())
                              + loggable(link).left(120) + QStringLiteral("..."),
                          false);
    return true;
}

// Puts data in place of the saved page at path: written beside it and
// renamed over it, so a failure leaves the fetched page whole. Unlike the
// program's own files it is not flushed to disk first: a page lost to a
// crash is fetched again, and a flush per page would tie the crawl to the
// disk's latency.
bool replacePage(const QString &path, const QByteArray &data, QString *error)
{
    // A link in the page's place is left alone, wherever it leads.
    struct stat old {};
    if (::lstat(QFile::encodeName(path).constData(), &old) != 0 || !S_ISREG(old.st_mode)) {
        *error = QStringLiteral("not a file");
        return false;
    }
    QByteArray temporary = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.sivano-XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    ::fchmod(fd, old.st_mode & 0777);
    const char *at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        at += written;
        left -= written;
    }
    const int problem = left > 0 ? errno : 0;
    if (::close(fd) != 0 || left > 0) {
        *error = QString::fromLocal8Bit(strerror(problem ? problem : errno));
        ::unlink(temporary.constData());
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    // Swapped rather than renamed over: ext4 writes a file renamed over
    // another out to disk before the rename returns, a wait per page that
    // the comment above declines. The old page then goes with the
    // temporary name; should the program die between the two, a stray
    // ".sivano-" file holds the page as fetched, and the rewritten page is
    // in place.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        ::unlink(temporary.constData());
        return true;
    }
    // A file system without swaps (or a page gone meanwhile): renamed over.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

// --- Rewriting lists ---------------------------------------------------------

TPWeb::PageLinksScope::PageLinksScope(TPWeb *project)
    : m_project(project), m_previous(project->PageLinks), m_links(std::make_unique<TRewriteLinks>())
{
    m_project->PageLinks = m_links.get();
}

TPWeb::PageLinksScope::~PageLinksScope()
{
    m_project->PageLinks = m_previous;
}

// --- The project -------------------------------------------------------------

TPWeb::TPWeb() : Robots(std::make_unique<XmlElement>(QStringLiteral("Robots"))) {}

TPWeb::~TPWeb() = default;

QString TPWeb::TypeName() const
{
    return QStringLiteral("Web");
}

void TPWeb::SaveToXml(XmlElement *element) const
{
    TSProject::SaveToXml(element);
    element->setAttribute(QStringLiteral("Type"), TypeName());
    if (!Proxy.isEmpty())
        element->setChildValue(QStringLiteral("Proxy"), Proxy);
    element->setChildValue(QStringLiteral("Cookies"), CommaText::join(Cookies.toTexts()));
    if (Confirm)
        element->setChildBool(QStringLiteral("Confirm"), true);
    if (RandomProxy)
        element->setChildBool(QStringLiteral("RandomProxy"), true);
    if (Wait > 0)
        element->setChildInt(QStringLiteral("Wait"), Wait);
    if (XmlElement *old = element->child(QStringLiteral("Robots")))
        element->removeChild(old);
    element->addChild(Robots->clone())->setName(QStringLiteral("Robots"));
}

bool TPWeb::LoadKindFromXml(const XmlElement *element)
{
    Proxy = element->childValue(QStringLiteral("Proxy"));
    Cookies.fromTexts(CommaText::split(element->childValue(QStringLiteral("Cookies"))));
    Confirm = element->childBool(QStringLiteral("Confirm"));
    RandomProxy = element->childBool(QStringLiteral("RandomProxy"));
    // Seconds, at most a day; a missing or broken element means no wait.
    Wait = qint32(std::clamp<qint64>(element->childInt(QStringLiteral("Wait")), 0, 86400));
    if (const XmlElement *robots = element->child(QStringLiteral("Robots"))) {
        Robots = robots->clone();
        Robots->setName(QStringLiteral("Robots"));
    }
    return true;
}

TSHLinks *TPWeb::linksHandler() const
{
    return static_cast<TSHLinks *>(FindHandler(QStringLiteral("TSHLinks")));
}

TWStartPoint *TPWeb::FirstStartPoint() const
{
    for (int i = 0; i < StartPoints->Count(); ++i) {
        if (auto *point = dynamic_cast<TWStartPoint *>(StartPoints->GetItem(i)))
            return point;
    }
    return nullptr;
}

bool TPWeb::InsideSavePath(const QString &localName) const
{
    if (SavePath.isEmpty() || localName.isEmpty())
        return false;
    // Every link of every page is tested: the folder is resolved once.
    if (m_resolvedFor != SavePath) {
        m_resolvedSavePath = FileSafety::resolvedFolder(SavePath);
        m_cleanSavePath = FileSafety::cleanAbsolute(SavePath);
        m_resolvedFor = SavePath;
    }
    if (FileSafety::cleanAbsolute(localName) == m_cleanSavePath)
        return false;
    return m_inside.liesInside(localName, m_resolvedSavePath);
}

// --- The link rule -----------------------------------------------------------

QString TPWeb::CleanLink(const QString &link)
{
    const QString cleaned = rawLinkOf(link).section(QLatin1Char('#'), 0, 0).trimmed();
    if (cleaned == QLatin1String("@") || cleaned == QLatin1String(".") || cleaned == QLatin1String("text/html"))
        return QString();
    return cleaned;
}

QString TPWeb::LinkAddress(const QString &pageUrl, const QString &link)
{
    const QString cleaned = CleanLink(link);
    return cleaned.isEmpty() ? QString() : TSUtils::UrlReconstruct(pageUrl, cleaned);
}

void TPWeb::AddLink(TSHLinks *handler, TPluginDownload *page, bool rawTest, const QString &link)
{
    if (linkTooLong(link))
        return;
    ProjectServices().log(QStringLiteral("PWEB Link: ") + loggable(link), true);
    if (!handler || !page || page->Url.trimmed().isEmpty())
        return;
    try {
        const QString rawLink = rawLinkOf(link);
        const QString cleaned = CleanLink(link);
        if (cleaned.isEmpty() || page->FileName.toString().isEmpty())
            return;

        const QString address = TSUtils::UrlReconstruct(page->Url, cleaned);
        if (linkTooLong(address))
            return;
        ProjectServices().log(QStringLiteral("PWEB Reconstructed to : ") + loggable(address), true);

        TWStartPoint *start = FirstStartPoint();
        const bool overHttp = page->Kind == dkHttp;
        qint32 levelIn = 0;
        qint32 levelOut = 0;
        if (start) {
            if (overHttp)
                start->ComputeLevels(page, address, levelIn, levelOut);
            else
                levelOut = 1;
        }

        const QString fileName = TSUtils::UrlExtractFileName(address);
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot >= 0 ? fileName.mid(dot) : QString();
        const QString lower = address.toLower();
        if (!AcceptExtension(extension) || !start || !start->Accept(address)
            || !(isWebAddress(lower) || lower.startsWith(QLatin1String("ftp://"))))
            return;

        const QString localName = page->GetLocalName(address);
        bool queue = start->WithinLevels(levelIn, levelOut, localName);
        bool known = false;
        if (queue) {
            if (!rawTest) {
                queue = handler->AddLink(address);
            } else {
                queue = !handler->Contains(cleaned);
                if (queue)
                    handler->AddLink(address);
            }
            known = !queue;
        } else {
            // Past the levels nothing more is fetched, but an address the
            // project already has, reached by a shorter path, has its local
            // copy, and the saved page links to it.
            known = handler->Contains(address);
        }
        if (queue && supportRobot())
            queue = RobotsAllow(address);

        if (queue) {
            auto item = std::make_unique<TSQueueItem>();
            item->SetUrl(address);
            if (overHttp) {
                // The page the link was found on is the new item's referer,
                // which never carries the page's login.
                item->Referer = TSUtils::urlWithoutLogin(page->Url);
                item->LevelIn = levelIn;
                item->LevelOut = levelOut;
            }
            const TSQueueItem *queued = item.get();
            if (Queue->Add(std::move(item))) {
                ++TotalFiles;
                journalQueued(*queued, false);
            }
        }

        // Only a name that stays in the project's folder may be linked to.
        if (handler->Mode != TSHLinks::ModeFlash && SaveFiles && (queue || known) && PageLinks
            && InsideSavePath(localName)) {
            const qsizetype hash = rawLink.indexOf(QLatin1Char('#'));
            PageLinks->Append(rawLink, hash >= 0 ? address + rawLink.mid(hash) : address, localName);
        }
    } catch (...) {
        // A link that breaks the rule is dropped.
    }
}

void TPWeb::AddRedirect(TPluginDownload *page, const QString &target)
{
    if (TSHLinks *handler = linksHandler())
        AddLink(handler, page, true, target);
}

bool TPWeb::AddStartLink(const QString &url)
{
    TSHLinks *handler = linksHandler();
    return handler && handler->AddLink(url);
}

// --- Cookies, proxies, values ------------------------------------------------

void TPWeb::AddCookies(TPluginDownload *page, const QString &text)
{
    if (page && Cookies.add(page->Url, text)) {
        if (TProjectJournal *kept = journal()) {
            XmlElement record(QStringLiteral("Cookie"));
            record.setAttribute(QStringLiteral("Url"), page->Url);
            record.setAttribute(QStringLiteral("Value"), text);
            kept->Append(record);
        }
        Changed();
    }
}

void TPWeb::SetValue(TPluginDownload *download, const QString &name, const QString &value)
{
    TSProject::SetValue(download, name, value);
    if (name.compare(QLatin1String("redirect"), Qt::CaseInsensitive) == 0)
        AddRedirect(download, value);
    else if (name.compare(QLatin1String("cookie"), Qt::CaseInsensitive) == 0)
        AddCookies(download, value);
}

void TPWeb::DownloadAdded(TPluginDownload *download)
{
    TSProject::DownloadAdded(download);
    if (!download)
        return;
    for (const QString &cookie : Cookies.cookiesFor(download->Url))
        download->SetValue(QStringLiteral("cookie"), cookie);
}

QString TPWeb::GetProxy() const
{
    if (!RandomProxy || !Sucker || !Sucker->Options)
        return Proxy;
    const XmlElement *proxies = Sucker->Options->GetProxies();
    const XmlElement *list = proxies ? proxies->child(QStringLiteral("Http")) : nullptr;
    if (!list || list->childCount() == 0)
        return Proxy;
    return list->childAt(int(QRandomGenerator::global()->bounded(list->childCount())))
        ->attribute(QStringLiteral("Name"));
}

QStringList TPWeb::ProtocolValues(const QString &protocol) const
{
    if (protocol != QLatin1String("http"))
        return {};
    QStringList values = {QStringLiteral("proxy=") + GetProxy()};
    if (Wait > 0)
        values.append(QStringLiteral("wait=") + QString::number(Wait));
    return values;
}

QStringList TPWeb::ExecuteProtocols() const
{
    return {QStringLiteral("http"), QStringLiteral("ftp")};
}

bool TPWeb::AllowQueued(TSQueueItem *item)
{
    return !supportRobot() || RobotsAllow(item->Url);
}

// --- robots.txt --------------------------------------------------------------

bool TPWeb::RobotsAllow(const QString &address)
{
    if (!supportRobot())
        return true;
    const QString lower = address.toLower();
    if (!lower.contains(QLatin1String("http://")) && !lower.contains(QLatin1String("https://")))
        return true;
    const QString host = TSUtils::UrlExtractHost(address).toLower();
    if (host.isEmpty())
        return true;
    for (const XmlElement *known : Robots->children(QStringLiteral("Host"))) {
        if (known->attribute(QStringLiteral("Value")) == host)
            return RobotsRules::Allows(RobotsRules::FromHost(known), address);
    }
    XmlElement *asked = Robots->addChild(QStringLiteral("Host"));
    asked->setAttribute(QStringLiteral("Value"), host);
    if (TProjectJournal *kept = journal())
        kept->Append(*asked);
    const QString schemeText = lower.contains(QLatin1String("https://")) ? QStringLiteral("https://")
                                                                         : QStringLiteral("http://");
    auto item = std::make_unique<TSQueueItem>();
    item->SetUrl(schemeText + host + QStringLiteral("/robots.txt"));
    item->LevelIn = 1;
    item->LevelOut = 1;
    const TSQueueItem *queued = item.get();
    if (Queue->AddFirst(std::move(item))) {
        ++TotalFiles;
        journalQueued(*queued, true);
    }
    return true;
}

void TPWeb::ReadRobots(const QString &address, const QByteArray &content)
{
    const QString host = TSUtils::UrlExtractHost(address);
    XmlElement *rules = nullptr;
    for (XmlElement *known : Robots->children(QStringLiteral("Host"))) {
        if (known->attribute(QStringLiteral("Value")).compare(host, Qt::CaseInsensitive) == 0) {
            rules = known;
            break;
        }
    }
    if (!rules)
        return;
    RobotsRules::AddToHost(rules, RobotsRules::Parse(content.left(MaxRobotsSize), QStringLiteral("Sivano")));
    if (TProjectJournal *kept = journal())
        kept->Append(*rules);
    Changed();
}

// --- Analysis ----------------------------------------------------------------

void TPWeb::Analyse(TPluginDownload *download, QIODevice *content)
{
    if (!download || !content || download->Kind != dkHttp || download->GetProgress() == 0)
        return;
    PageLinksScope scope(this);
    TSProject::Analyse(download, content);
    TRewriteLinks &links = scope.Links();
    const QString local = download->FileName.toString();
    if (links.Count() > 0) {
        ProjectServices().log(QStringLiteral("PWEB Replacing Links in: ") + local, true);
        TSHLinks *handler = linksHandler();
        // Asked first whether it is a file, so that the size below comes
        // from the same look-up.
        const QFileInfo saved(local);
        if (!handler || !saved.isFile() || !InsideSavePath(local))
            return;
        // The rewritten page replaces the saved one, so it must be that page
        // whole: a content cut at the handlers' limit, or one that is not
        // what was saved, stays as fetched.
        const qint64 size = content->size();
        if (size > TSHandler::MaxContentSize || size != saved.size()) {
            ProjectServices().log(QStringLiteral("PWEB Page not rewritten, not read whole: ") + local);
            return;
        }
        content->seek(0);
        QBuffer page;
        page.setData(content->readAll());
        page.open(QIODevice::ReadWrite);
        const QByteArray before = page.data();
        handler->RewriteLinks(page, local, download, links);
        // A link written as its local name reads the same rewritten: the
        // page is kept for the end all the same.
        m_mender.PageRewritten(local);
        // The plug-in stored the page before it was analysed: the saved copy
        // is replaced by the rewritten one.
        QString error;
        if (page.data() != before) {
            // A kill during the rewrite leaves its temporary file: the
            // journal then exists, and the next open looks for it.
            if (TProjectJournal *kept = journal())
                kept->Touch();
            if (!replacePage(local, page.data(), &error))
                ProjectServices().log(QStringLiteral("PWEB Could not rewrite ") + local + QStringLiteral(": ") + error);
        }
    } else if (download->Url.contains(QLatin1String("/robots.txt"))) {
        content->seek(0);
        ReadRobots(download->Url, content->read(MaxRobotsSize));
    }
}

// --- Completion and the start page -------------------------------------------

bool TPWeb::KeepsJournal() const
{
    return true;
}

bool TPWeb::ReplayRecord(const XmlElement &record)
{
    if (record.name() == QLatin1String("Host")) {
        // A host's robots.txt rules as read: they replace what the file has.
        const QString host = record.attribute(QStringLiteral("Value"));
        if (host.isEmpty())
            return false;
        for (XmlElement *known : Robots->children(QStringLiteral("Host"))) {
            if (known->attribute(QStringLiteral("Value")).compare(host, Qt::CaseInsensitive) == 0)
                Robots->removeChild(known);
        }
        Robots->addChild(record.clone());
        return true;
    }
    if (record.name() == QLatin1String("Cookie")) {
        Cookies.add(record.attribute(QStringLiteral("Url")), record.attribute(QStringLiteral("Value")));
        return true;
    }
    return false;
}

bool TPWeb::Completing()
{
    // Before the folders go: a page may be the only file of one.
    if (SaveFiles)
        m_mender.Mend(History.get(), [this](const QString &file) { return InsideSavePath(file); });
    RemoveEmptyFolders(SavePath);
    announceCompletion();
    return true;
}

void TPWeb::DownloadStatusChanged(TPluginDownload *download, quint8 oldStatus, quint8 newStatus)
{
    const QString local = download ? download->FileName.toString() : QString();
    // Pages may link the file under either name; asked while the download
    // still belongs to the project, which lays its names out as a site.
    if (download && SaveFiles && (newStatus == dsFailed || newStatus == dsStopped))
        m_mender.TargetFailed(download->Url, {local, download->GetLocalName(download->Url)}, newStatus == dsStopped);
    TSProject::DownloadStatusChanged(download, oldStatus, newStatus);
    if (newStatus != dsDone || local.isEmpty())
        return;
    // With several connections a page the start address links to can be
    // counted before the start address itself: the start page then moves to
    // the start address when it arrives, so the fixed name opens the site
    // where it begins.
    const bool atStart = isStartAddress(download->Url);
    if (CurrentFiles == 1 || (atStart && !m_startPageAtStart)) {
        if (WriteStartPage(local))
            m_startPageAtStart = atStart;
    }
}

bool TPWeb::isStartAddress(const QString &url) const
{
    for (int i = 0; i < StartPoints->Count(); ++i) {
        const auto *point = dynamic_cast<const TWStartPoint *>(StartPoints->GetItem(i));
        if (point && point->Address == url)
            return true;
    }
    return false;
}

bool TPWeb::WriteStartPage(const QString &localFile)
{
    if (SavePath.isEmpty() || !InsideSavePath(localFile))
        return false;
    const QString start = QDir(SavePath).filePath(QStringLiteral("start.htm"));
    if (!QDir().mkpath(SavePath))
        return false;
    QString target = TSUtils::RelativePath(start, localFile);
    // A host folder with a port ("localhost:18081/index.html") would read
    // as an address of the scheme "localhost".
    const qsizetype colon = target.indexOf(QLatin1Char(':'));
    const qsizetype slash = target.indexOf(QLatin1Char('/'));
    if (colon >= 0 && (slash < 0 || colon < slash))
        target.prepend(QStringLiteral("./"));
    const QString page = Strings::fillHtmlPlaceholder(Strings::RedirectPage, u"%url%", target);
    QSaveFile file(start);
    return file.open(QIODevice::WriteOnly) && file.write(page.toUtf8()) >= 0 && file.commit();
}
