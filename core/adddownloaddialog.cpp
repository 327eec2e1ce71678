/*
 * Keeps the dialog's fields in a TDownloadOptions record plus a few flags. The setters write into
 * that record, exec answers Ok without showing any window, and GetParams copies the record back
 * into the caller's options, so the order is: set, exec, read back.
 */
#include "core/adddownloaddialog.h"

AddDownloadDialog::~AddDownloadDialog() = default;

void AddDownloadDialog::SetParams(const TDownloadOptions &options)
{
    // Only login, password, referer and the two boxes are taken here; file name, category,
    // priority and mirrors keep what earlier setters put in fields.
    fields.Login = options.Login;
    fields.Password = options.Password;
    fields.Referer = options.Referer;
    fields.AutoStart = options.AutoStart;
    fields.AutoExecute = options.AutoExecute;
}

void AddDownloadDialog::setUrl(const QString &value)
{
    url = value;
}

void AddDownloadDialog::SetFileName(const QString &path)
{
    fields.FileName = path;
}

void AddDownloadDialog::setReferer(const QString &referer)
{
    fields.Referer = referer;
}

QString AddDownloadDialog::referer() const
{
    return fields.Referer;
}

void AddDownloadDialog::SetPriority(int priority)
{
    // The value is cut to eight bits, so 300 would be stored as 44.
    fields.Priority = quint8(priority);
}

void AddDownloadDialog::setUseSameParamsEnabled(bool enabled)
{
    useSameParamsEnabled = enabled;
}

int AddDownloadDialog::exec()
{
    return Ok;
}

void AddDownloadDialog::GetParams(TDownloadOptions &options) const
{
    // Remember is 1 only when the box is both enabled (a batch) and ticked; either one false gives
    // 0.
    options.Remember = useSameParamsEnabled && useSameParams ? 1 : 0;
    options.FileName = fields.FileName;
    options.Category = fields.Category;
    options.Referer = fields.Referer;
    options.Login = fields.Login;
    options.Password = fields.Password;
    options.Priority = fields.Priority;
    options.AutoStart = fields.AutoStart;
    options.AutoExecute = fields.AutoExecute;
    options.Mirrors = fields.Mirrors;
}
