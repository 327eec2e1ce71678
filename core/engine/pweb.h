#pragma once

#include "base/filesafety.h"
#include "core/engine/linkmender.h"
#include "core/engine/project.h"
#include "core/engine/webcookies.h"

#include <memory>

class QIODevice;
class TPluginDownload;
class TRewriteLinks;
class TSHLinks;
class TWStartPoint;

// A web project: walks a site from its start address, following links level
// by level within the start point's levels and mask, the project's
// extension filters and, when asked, each host's robots.txt. Saved pages are
// rewritten to point at their local copies. The project file names this
// kind "Web".
class TPWeb : public TSProject
{
    Q_OBJECT

public:
    TPWeb();
    ~TPWeb() override;

    // Longer links are left out: common servers refuse such request lines,
    // and each would be queued, logged and saved with the project.
    static constexpr qsizetype MaxLinkLength = 8 * 1024;

    // Cookies set by the project's downloads, by host and path.
    WebCookieJar Cookies;
    QString Proxy;             // proxy name; empty for none
    bool Confirm = false;      // found links are shown to the user first
    bool RandomProxy = false;  // each download draws a proxy from the list
    qint32 Wait = 0;           // seconds between downloads; 0: none
    // "Robots": one "Host" (lower-cased "Value") per host whose robots.txt
    // was asked for, with one "Filter" per rule that applies to us ("Value":
    // its path pattern; an allow rule also has "Allow" "-1").
    std::unique_ptr<XmlElement> Robots;

    // The rewriting lists of the page under analysis; null outside an
    // analysis. Set through PageLinksScope.
    TRewriteLinks *PageLinks = nullptr;

    // Gives one page's analysis rewriting lists of its own, and puts back
    // those of an analysis it interrupted when it ends.
    class PageLinksScope
    {
    public:
        explicit PageLinksScope(TPWeb *project);
        ~PageLinksScope();
        PageLinksScope(const PageLinksScope &) = delete;
        PageLinksScope &operator=(const PageLinksScope &) = delete;

        TRewriteLinks &Links() { return *m_links; }

    private:
        TPWeb *m_project;
        TRewriteLinks *m_previous;
        std::unique_ptr<TRewriteLinks> m_links;
    };

    QString TypeName() const override;
    void SaveToXml(XmlElement *element) const override;

    // The crawl's rule for a link found on page by handler: queues it when
    // it passes the extension, mask, scheme, level, duplicate and robots
    // tests, and records it for the page's rewriting. rawTest: the link
    // comes from a redirect and is tested as written against the known ones.
    void AddLink(TSHLinks *handler, TPluginDownload *page, bool rawTest, const QString &link);
    // A found link as AddLink reads it: without the text after it and its
    // fragment; empty for a link that names nothing to fetch.
    static QString CleanLink(const QString &link);
    // The absolute address a found link on the page at pageUrl leads to;
    // empty when it names nothing to fetch.
    static QString LinkAddress(const QString &pageUrl, const QString &link);
    void AddRedirect(TPluginDownload *page, const QString &target);
    // Keeps a cookie that a response for page's address set.
    void AddCookies(TPluginDownload *page, const QString &text);
    QString GetProxy() const;
    // False when the host's robots.txt forbids the address. The first
    // address of a new host queues that host's robots.txt first.
    bool RobotsAllow(const QString &address);
    // Reads the rules of a robots.txt fetched from address.
    void ReadRobots(const QString &address, const QByteArray &content);

    void SetValue(TPluginDownload *download, const QString &name, const QString &value) override;
    void DownloadAdded(TPluginDownload *download) override;
    void Analyse(TPluginDownload *download, QIODevice *content) override;
    void DownloadStatusChanged(TPluginDownload *download, quint8 oldStatus, quint8 newStatus) override;

    // Writes every file of the history into one MHTML archive; with
    // deleteFiles, each archived file inside SavePath is deleted once it is
    // in. False with error set when the archive or a page cannot be written
    // whole.
    bool ExportMhtml(const QString &fileName, bool deleteFiles, QString *error = nullptr);
    // Writes a help project fileName and its contents file (".hhc") over
    // SavePath, then opens fileName. False with error set on a write error.
    bool ExportHtmlHelp(const QString &fileName, QString *error = nullptr);
    // Writes SavePath + "start.htm", which redirects to localFile.
    bool WriteStartPage(const QString &localFile);

    // The first web start point; null when there is none.
    TWStartPoint *FirstStartPoint() const;
    // Whether a local name lies inside SavePath.
    bool InsideSavePath(const QString &localName) const;

protected:
    bool LoadKindFromXml(const XmlElement *element) override;
    bool AddStartLink(const QString &url) override;
    QStringList ExecuteProtocols() const override;
    bool AllowQueued(TSQueueItem *item) override;
    QStringList ProtocolValues(const QString &protocol) const override;
    bool Completing() override;
    bool KeepsJournal() const override;
    bool ReplayRecord(const XmlElement &record) override;

private:
    TSHLinks *linksHandler() const;
    bool isStartAddress(const QString &url) const;

    // SavePath resolved, and the SavePath it was resolved from.
    mutable QString m_resolvedSavePath;
    mutable QString m_resolvedFor;
    mutable QString m_cleanSavePath;
    // Every link of every page is tested against SavePath.
    mutable FileSafety::InsideCheck m_inside;
    // Pages rewritten and linked files that did not arrive, for the end.
    TLinkMender m_mender;
    // Whether start.htm leads to a start address's page in this run.
    bool m_startPageAtStart = false;
};
