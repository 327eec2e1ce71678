#include "core/engine/pnntp.h"

#include "contract/plugindownload.h"
#include "core/xmldocument.h"

QString TPNntp::TypeName() const
{
    return QStringLiteral("Nntp");
}

void TPNntp::SaveToXml(XmlElement *element) const
{
    TSProject::SaveToXml(element);
    element->setAttribute(QStringLiteral("Type"), TypeName());
}

QStringList TPNntp::ExecuteProtocols() const
{
    return {QStringLiteral("news")};
}

void TPNntp::QueueStartPoints()
{
}

bool TPNntp::AnalyseContent(TPluginDownload *download) const
{
    return download->Size < AnalyseLimit;
}

bool TPNntp::KeepsHistory() const
{
    return false;
}

bool TPNntp::Completing()
{
    announceCompletion();
    return true;
}
