#include "core/engine/pweb.h"

#include "core/xmldocument.h"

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
