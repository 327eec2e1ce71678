#pragma once

#include "plugins/explorer/explorerfilesform.h"

namespace FileRover {

// The FTP explorer window: lists FTP directories in the folder tree and the
// file list and queues the checked files as host downloads.
class TfoFtpExplorer : public TExplorerFilesForm
{
    Q_OBJECT

public:
    explicit TfoFtpExplorer(QWidget *parent = nullptr);
};

} // namespace FileRover
