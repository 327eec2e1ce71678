#pragma once

#include "plugins/explorer/explorerfilelist.h"
#include "plugins/explorer/explorerform.h"
#include "plugins/explorer/kitnamespace.h"

class QSplitter;
class QTreeWidget;

namespace SIVANO_EXPLORER_NS {

// The window shape of the FTP and web explorers: a general tool bar and an
// address band beside the menu tool bar, the folder tree at the left and
// the multi-view file list. Its settings add "Columns" (the file list's
// column layout) to those of every explorer window.
class TExplorerFilesForm : public TExplorerForm
{
    Q_OBJECT

public:
    // columns: the file list's captions; sizeColumn sorts by byte size.
    TExplorerFilesForm(const QStringList &columns, int sizeColumn, const QString &addressHint,
                       QWidget *parent = nullptr);

    QToolBar *ToolBar = nullptr;  // the general tool bar
    QComboBox *PathBox = nullptr;
    QToolButton *GoButton = nullptr;
    QSplitter *Splitter = nullptr;
    QTreeWidget *DirTree = nullptr;
    TExplorerFileList *FileView = nullptr;

    QAction *actView = nullptr;  // steps the file list's view style

    void LoadSettings(XmlElement *root) override;
    void SaveSettings(XmlElement *root) override;
    void SetGridLines(bool on) override { FileView->SetGridLines(on); }

protected:
    void ImagesChanged() override;
};

} // namespace SIVANO_EXPLORER_NS
