/*
 * Gives every window action a default that does nothing. The only exception is OpenProject, which
 * reopens the file through the controller's projects.
 */
#include "core/mainwindowlink.h"

#include "core/engine/projects.h"
#include "core/sucker.h"

MainWindowLink::~MainWindowLink() = default;

void MainWindowLink::Restore() {}
void MainWindowLink::NewJob() {}
void MainWindowLink::ShowOptions() {}
void MainWindowLink::UpdateFromOptions() {}
void MainWindowLink::DownloadWebsite(const QString &) {}
void MainWindowLink::DownloadFtp(const QString &) {}
void MainWindowLink::SelectViewForUrl(const QString &) {}

void MainWindowLink::OpenProject(const QString &fileName)
{
    // With no controller or no projects, the file is ignored.
    if (Sucker && Sucker->Projects)
        Sucker->Projects->Reopen(fileName, true);
}
