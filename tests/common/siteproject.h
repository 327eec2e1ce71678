#pragma once

#include "base/xmldocument.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"

#include <QDirIterator>
#include <QString>

#include <functional>

// Writes file: the web project "Site", waiting, that starts at address and
// saves its files into save; tune sets the rest. False, with a warning,
// when it cannot be written.
inline bool writeSiteProjectFile(const QString &file, const QString &save, const QString &address,
                                 const std::function<void(TPWeb &)> &tune = {})
{
    TPWeb project;
    project.Name = QStringLiteral("Site");
    project.SavePath = save;
    project.File = file;
    project.SaveFiles = true;
    project.Status = psWaiting;
    project.AddLinksHandler();
    TWStartPoint *start = project.StartPoints->AddWeb();
    start->Address = address;
    start->Status = 1;
    if (tune)
        tune(project);
    QString error;
    if (!project.SaveToFile(file, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// The status a project file keeps; empty when it cannot be read.
inline QString projectStatus(const QString &file)
{
    XmlDocument doc;
    return doc.loadFromFile(file) ? doc.root()->childValue(QStringLiteral("Status")) : QString();
}

// The file named name somewhere under folder; empty when there is none.
inline QString foundFile(const QString &folder, const QString &name)
{
    QDirIterator found(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    return found.hasNext() ? found.next() : QString();
}
