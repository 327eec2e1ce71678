#pragma once

#include "plugins/explorer/explorerfilesform.h"

namespace WebRover {

// The web explorer window: shows the files a page links to in the file
// list and every address in the folder tree, and queues the checked files
// as host downloads.
class TfoHttpExplorer : public TExplorerFilesForm
{
    Q_OBJECT

public:
    explicit TfoHttpExplorer(QWidget *parent = nullptr);
};

} // namespace WebRover
