/*
 * Turns a project's values into the text the lists show, and its status into an index into the
 * lists' state images. ProjectValueText picks the field named by TProjectValue. Sizes and speeds
 * are formatted through the controller, so without a controller those cells come out empty.
 */
#include "ui/forms/projectcells.h"

#include "base/utils.h"
#include "core/engine/project.h"
#include "core/strings.h"
#include "core/sucker.h"

QString ProjectValueText(const TSProject *p, TProjectValue value)
{
    switch (value) {
    case TProjectValue::Name: return p->Name;
    case TProjectValue::Downloaded: return Sucker ? Sucker->FormatSize(p->CurrentSize) : QString();
    case TProjectValue::Progress: return QString::number(p->GetProgress()) + QLatin1Char('%');
    case TProjectValue::Speed: return Sucker ? Sucker->FormatSpeed(p->GetSpeed()) : QString();
    case TProjectValue::Files: {
        // Example: 40 files done of 120, with 3 failed, gives "40/120" followed by the filled
        // failed-files message in brackets.
        QString files = QString::number(p->CurrentFiles) + QLatin1Char('/') + QString::number(p->TotalFiles);
        // Failed files count as handled: the row says how many of them failed.
        if (p->FailedCount() > 0)
            files += QStringLiteral(" (")
                     + Strings::fillPlaceholder(Strings::PrjFilesFailed, u"%count%", QString::number(p->FailedCount()))
                     + QLatin1Char(')');
        return files;
    }
    case TProjectValue::FilesDownloaded: return QString::number(p->CurrentFiles);
    case TProjectValue::TotalFiles: return QString::number(p->TotalFiles);
    // TotalFiles is widened to qint64 before the subtraction, so the difference is worked out in
    // 64 bits.
    case TProjectValue::FilesLeft: return QString::number(qint64(p->TotalFiles) - p->CurrentFiles);
    case TProjectValue::Login: return p->Username;
    case TProjectValue::DownloadedByte: return QString::number(p->CurrentSize);
    case TProjectValue::SpeedByte: return QString::number(p->GetSpeed());
    case TProjectValue::ProgressNumber: return QString::number(p->GetProgress());
    case TProjectValue::Priority: return TSUtils::GetPriorityName(p->Priority);
    }
    return QString();
}

// A status without a case here gives -1, which the delegate takes as no icon.
int ProjectStateImageIndex(quint8 status)
{
    switch (status) {
    case psWaiting: return 3;
    case psRunning: return 0;
    case psPaused: return 2;
    case psCompleted: return 4;
    case psStopped: return 1;
    default: return -1;
    }
}
