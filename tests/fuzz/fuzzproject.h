#pragma once

#include "core/engine/project.h"
#include "base/xmldocument.h"

#include <QByteArray>

// A project's file as the program writes it, from the project in memory.
inline QByteArray fuzzSavedProject(const TSProject &project)
{
    XmlDocument doc(QStringLiteral("Project"));
    project.SaveToXml(doc.root());
    return doc.saveToData();
}
