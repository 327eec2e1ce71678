#pragma once

#include "core/downloadobserver.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <unordered_map>

class QWidget;
class TDetailsList;
class TDownloadListModel;
class TDownloadTree;
class TDownloadViews;
struct TDownloadNode;

// Binds one download to its two rows: one in the All list and one in the
// list of its protocol. It is kept by the download's serial id and hears
// the download's events through the controller; the download's own
// notifier is never touched.
class TDownloadGfxNotifier
{
public:
    TDownloadGfxNotifier(TDownloadViews *views, qint64 serial, quint8 kind);

    qint64 Serial;
    quint8 Events;
    quint8 Kind;                          // the download's kind when it was added
    TDownloadNode *AllNode = nullptr;     // its row in the All list
    TDownloadNode *ListNode = nullptr;    // its row in its protocol's list
    TDownloadListModel *List = nullptr;   // its protocol's list

    void OnDate();
    void OnSize(qint64 size);
    void OnProgress();
    void OnData(qint64 count);
    void OnStatus(quint8 status);
    void OnLog(const QString &text);
    // The download is being freed: its rows go, and the rows above them
    // that are left empty.
    void Removed();

private:
    bool IsNews() const;
    // The two news-group rows a news download counts in.
    QList<TDownloadNode *> GroupRows() const;
    void Repaint();

    TDownloadViews *m_views;
};

// The five download lists and the details panel, kept current by the
// controller's download events.
//
// The main window makes one, places the lists on its pages and the details
// panel under them (they are made as children of the parent given here),
// gives each list its menu (TListTree::SetPopupMenu), images and grid
// setting, and connects each list's deleteRequested and doubleClicked to
// its delete and properties commands. Downloads that exist already when it
// is made are shown at once.
class TDownloadViews : public QObject, public DownloadObserver
{
    Q_OBJECT

public:
    explicit TDownloadViews(QWidget *parent = nullptr);
    ~TDownloadViews() override;

    TDownloadTree *HttpTree() const { return m_http; }
    TDownloadTree *FtpTree() const { return m_ftp; }
    TDownloadTree *NntpTree() const { return m_nntp; }
    TDownloadTree *MiscTree() const { return m_misc; }
    TDownloadTree *AllTree() const { return m_all; }
    QList<TDownloadTree *> Trees() const { return {m_http, m_ftp, m_nntp, m_misc, m_all}; }
    TDetailsList *DetailsList() const { return m_details; }

    // The binding of a live download; null once it has gone.
    TDownloadGfxNotifier *Notifier(qint64 serial) const;
    // Every row of the five lists is repainted.
    void RefreshAll();

    // Adds a download's rows: in the All list under its news group or its
    // project, in its protocol's list under its project (HTTP, FTP), its
    // news group (NNTP) or at the top (Misc).
    void DownloadAdded(TPluginDownload *download, qint64 serial);

    // The details panel follows the focused row of list.
    void UpdateDetails(TDownloadTree *list);
    // The details panel follows the list placed on page, and shows nothing
    // when page holds none of the lists.
    void FollowPage(const QWidget *page);

    void downloadAdded(TPluginDownload *download, qint64 serial) override;
    void downloadDate(TPluginDownload *download, qint64 serial, TDateTime date) override;
    void downloadSize(TPluginDownload *download, qint64 serial, qint64 size) override;
    void downloadProgress(TPluginDownload *download, qint64 serial, qint64 position, qint64 max) override;
    void downloadData(TPluginDownload *download, qint64 serial, qint64 count) override;
    void downloadStatus(TPluginDownload *download, qint64 serial, quint8 status) override;
    void downloadLog(TPluginDownload *download, qint64 serial, const QString &text) override;
    void downloadRemoved(qint64 serial) override;

private:
    friend class TDownloadGfxNotifier;
    TDownloadTree *makeTree(const QString &name, QWidget *parent);

    TDownloadTree *m_http;
    TDownloadTree *m_ftp;
    TDownloadTree *m_nntp;
    TDownloadTree *m_misc;
    TDownloadTree *m_all;
    TDetailsList *m_details;
    QList<QPointer<QWidget>> m_ownWidgets;  // made without a parent: freed here
    std::unordered_map<qint64, std::unique_ptr<TDownloadGfxNotifier>> m_notifiers;
    // Rows going away move the lists' selections; that is no user choice
    // for the details panel.
    bool m_removing = false;
};
