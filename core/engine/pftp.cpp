#include "core/engine/pftp.h"

#include "core/xmldocument.h"

QString TPFtp::TypeName() const
{
    return QStringLiteral("Ftp");
}

void TPFtp::SaveToXml(XmlElement *element) const
{
    TSProject::SaveToXml(element);
    element->setAttribute(QStringLiteral("Type"), TypeName());
}

QStringList TPFtp::ExecuteProtocols() const
{
    return {QStringLiteral("ftp")};
}

bool TPFtp::Completing()
{
    RemoveEmptyFolders(SavePath);
    announceCompletion();
    return true;
}
