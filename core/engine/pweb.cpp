#include "core/engine/pweb.h"

#include "contract/plugindownload.h"
#include "core/engine/hlinks.h"
#include "core/engine/projectservices.h"
#include "core/engine/queue.h"
#include "core/utils.h"
#include "core/xmldocument.h"

TPWeb::PageLinksScope::PageLinksScope(TPWeb *project)
    : m_project(project), m_previous(project->PageLinks), m_links(std::make_unique<TRewriteLinks>())
{
    m_project->PageLinks = m_links.get();
}

TPWeb::PageLinksScope::~PageLinksScope()
{
    m_project->PageLinks = m_previous;
}

QString TPWeb::TypeName() const
{
    return QStringLiteral("Web");
}

void TPWeb::SaveToXml(XmlElement *element) const
{
    TSProject::SaveToXml(element);
    element->setAttribute(QStringLiteral("Type"), TypeName());
}

QStringList TPWeb::ExecuteProtocols() const
{
    return {QStringLiteral("http"), QStringLiteral("ftp")};
}

bool TPWeb::Completing()
{
    RemoveEmptyFolders(SavePath);
    announceCompletion();
    return true;
}

void TPWeb::AddLink(TSHLinks *handler, TPluginDownload *page, bool, const QString &link)
{
    ProjectServices().log(QStringLiteral("PWEB Link: ") + link, true);
    if (!handler || !page || page->Url.trimmed().isEmpty())
        return;
    const QString cleaned = link.section(QLatin1Char('#'), 0, 0).trimmed();
    if (cleaned.isEmpty())
        return;
    const QString address = TSUtils::UrlReconstruct(page->Url, cleaned);
    const QString lower = address.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))
        && !lower.startsWith(QLatin1String("ftp://")))
        return;
    if (!handler->AddLink(address))
        return;
    auto item = std::make_unique<TSQueueItem>();
    item->SetUrl(address);
    item->Referer = page->Url;
    if (Queue->Add(std::move(item)))
        ++TotalFiles;
}
