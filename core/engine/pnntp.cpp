#include "core/engine/pnntp.h"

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
