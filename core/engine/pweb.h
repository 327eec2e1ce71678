#pragma once

#include "core/engine/project.h"

class TPluginDownload;
class TRewriteLinks;
class TSHLinks;

// A web project: walks a site from its start addresses by link levels and filters.
// So far it adds the protocols it fetches and its end of project; the
// project file names this kind "Web".
class TPWeb : public TSProject
{
    Q_OBJECT

public:
    // Found links are shown to the user for confirmation.
    bool Confirm = false;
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

protected:
    QStringList ExecuteProtocols() const override;
    bool Completing() override;
    // The crawl's rule for a link found on page by handler. Stand-in until
    // the crawl lands: the link is logged, made absolute against the page
    // and queued when it is an http, https or ftp address the handler did
    // not know yet.
    void AddLink(TSHLinks *handler, TPluginDownload *page, bool rawTest, const QString &link);
};
