#pragma once

#include "contract/records.h"

#include <QString>

// The "Add Download" prompt as the controller drives it: preset from an
// options record, shown modally, read back into the record. The user
// interface supplies the real window through WindowServices; this base is
// the stand-in used until then and by tests: it keeps what it was given and
// answers as a user pressing OK would.
class AddDownloadDialog
{
public:
    // The dialog's modal answers.
    enum Answer { Ok = 1, Cancel = 2, Ignore = 5 };

    virtual ~AddDownloadDialog();

    // Login, password, referer and the auto-start and auto-execute boxes.
    virtual void SetParams(const TDownloadOptions &options);
    virtual void setUrl(const QString &url);
    // The proposed local file, a full path.
    virtual void SetFileName(const QString &path);
    virtual void setReferer(const QString &referer);
    virtual QString referer() const;
    virtual void SetPriority(int priority);
    // "Use same parameters" may only be ticked inside a batch.
    virtual void setUseSameParamsEnabled(bool enabled);
    // Shows the dialog modally; one of Answer.
    virtual int exec();
    // Copies the fields back: file, category, referer, login, password,
    // priority, the two boxes, mirrors, and Remember from "Use same
    // parameters". Count and Cancel stay the caller's.
    virtual void GetParams(TDownloadOptions &options) const;

    // The stand-in's fields, as a user would see them.
    QString url;
    bool useSameParamsEnabled = false;
    bool useSameParams = false;
    TDownloadOptions fields;
};
