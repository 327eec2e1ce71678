#pragma once

#include "contract/records.h"

#include <QString>

// The "Add Download" prompt as the controller drives it: preset from an
// options record, shown modally, read back into the record. The windows
// supply it through WindowServices::createAddDownloadDialog (TfoAddDownload);
// a program without windows has HeadlessAddDownloadDialog.
class AddDownloadDialogInterface
{
public:
    // The dialog's modal answers.
    enum Answer { Ok = 1, Cancel = 2, Ignore = 5 };

    virtual ~AddDownloadDialogInterface() = default;

    // Login, password, referer and the auto-start and auto-execute boxes.
    virtual void SetParams(const TDownloadOptions &options) = 0;
    virtual void setUrl(const QString &url) = 0;
    // The proposed local file, a full path.
    virtual void SetFileName(const QString &path) = 0;
    virtual void setReferer(const QString &referer) = 0;
    virtual QString referer() const = 0;
    virtual void SetPriority(int priority) = 0;
    // "Use same parameters" may only be ticked inside a batch.
    virtual void setUseSameParamsEnabled(bool enabled) = 0;
    // Shows the dialog modally; one of Answer.
    virtual int exec() = 0;
    // Copies the fields back: file, category, referer, login, password,
    // priority, the two boxes, mirrors, and Remember from "Use same
    // parameters". Count and Cancel stay the caller's.
    virtual void GetParams(TDownloadOptions &options) const = 0;
};
