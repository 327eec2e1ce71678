#pragma once

#include "plugins/explorer/explorerfilesform.h"
#include "plugins/explorer/treeindex.h"

class TPluginDownload;

namespace FileRover {

class TExNotifier;

// The FTP explorer window: lists FTP directories in the folder tree and the
// file list and queues the checked files as host downloads. A listing is a
// direct host download of the directory's address, whose protocol plug-in
// reports each entry as a named value.
class TfoFtpExplorer : public TExplorerFilesForm
{
    Q_OBJECT

public:
    explicit TfoFtpExplorer(QWidget *parent = nullptr);
    ~TfoFtpExplorer() override;

    TExNotifier *ListNotifier = nullptr;  // the running listing

    QAction *actDisconnect = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actUpLevel = nullptr;
    QAction *actDownload = nullptr;

    // Lists the address of the address box.
    void ListDirectory();
    void OpenAddress() override { ListDirectory(); }
    // Lets go of the running listing: its download is stopped.
    void Abort();
    // Folder-tree nodes for every folder of Url.
    void AddTreePath(const QString &Url, bool IsLink);
    // What the running listing reports (through TExNotifier).
    void ListValue(TPluginDownload *job, const QString &name, const QString &value);
    void ListStatus(TPluginDownload *job, quint8 status);
    void ListLog(const QString &text);

    void UpLevel();
    void DownloadChecked();
    void DownloadRow(int row);
    void OpenTreeNode(QTreeWidgetItem *node);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();

    TTreeIndex m_treeIndex;
};

} // namespace FileRover
