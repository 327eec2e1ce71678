#pragma once

#include <QString>

class TSProject;

// What the program's lists show of a project: the Projects list gives each
// value a column of its own, the download lists show some of them on a
// project's group row. Both read them here, so a project looks the same in
// every list.
enum class TProjectValue {
    Name,
    Downloaded,       // current size, formatted
    Progress,         // percent and "%"
    Speed,            // the live downloads' speeds summed, formatted
    Files,            // "done/total"
    FilesDownloaded,
    TotalFiles,
    FilesLeft,
    Login,
    DownloadedByte,
    SpeedByte,
    ProgressNumber,   // the percent alone
    Priority,         // the priority's name
};

QString ProjectValueText(const TSProject *project, TProjectValue value);

// The icon of a project's status in the lists' state images; -1 for none.
int ProjectStateImageIndex(quint8 status);
