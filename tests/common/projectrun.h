#pragma once

#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/sucker.h"

#include <QPointer>
#include <QTest>

#include <memory>

// Hands the project to the controller, starts the downloads and waits until
// the project has completed. A completed project is saved and then freed by
// the controller once idle, so what it found is read back from its file.
// Null when it did not complete in time or its file cannot be read, with
// error set.
inline std::unique_ptr<TSProject> runProjectToEnd(TSucker &controller, TSProject *project, QString *error,
                                                  int timeoutMs = 120000)
{
    const QString projectFile = project->File;
    const QPointer<TSProject> running(project);
    controller.Projects->Add(project);
    controller.StartDownloads();
    if (!QTest::qWaitFor([&] { return !running || running->Status == psCompleted; }, timeoutMs)) {
        *error = QStringLiteral("The project did not complete in time");
        return nullptr;
    }
    return TSProject::LoadFromFile(projectFile, error);
}
