/*
 * Keeps the five download trees and the details panel in step with the download controller.
 * TDownloadViews registers as the controller's observer and makes one TDownloadGfxNotifier per
 * download serial in DownloadAdded. Every later event for that serial is routed to its notifier
 * through Notifier. The notifier repaints its rows in the All tree and in its protocol tree, and
 * for news downloads it also keeps the totals of the group rows above them. downloadRemoved takes
 * the notifier out of the map before its rows are deleted, and m_removing keeps the selection
 * moves those deletions cause from reloading the details panel.
 */
#include "ui/forms/downloadviews.h"

#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/sucker.h"
#include "ui/forms/detailslist.h"
#include "ui/forms/downloadlist.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QWidget>

TDownloadGfxNotifier::TDownloadGfxNotifier(TDownloadViews *views, qint64 serial, quint8 kind)
    : Serial(serial)
    , Events(NotifierEvents::DownloadGfx)
    , Kind(kind)
    , m_views(views)
{
}

bool TDownloadGfxNotifier::IsNews() const
{
    return Kind == dkNews;
}

QList<TDownloadNode *> TDownloadGfxNotifier::GroupRows() const
{
    QList<TDownloadNode *> rows;
    // Only a row whose parent is a group row contributes, so a download filed under a project row
    // or at the top level adds to no group total.
    for (TDownloadNode *node : {ListNode, AllNode}) {
        if (node && node->Parent && node->Parent->Kind == TDownloadNode::GroupRow)
            rows << node->Parent;
    }
    return rows;
}

void TDownloadGfxNotifier::Repaint()
{
    // After Removed both node pointers are null, so an event that arrives late repaints nothing.
    if (List && ListNode)
        List->RowChanged(ListNode);
    if (AllNode)
        m_views->AllTree()->Model()->RowChanged(AllNode);
}

void TDownloadGfxNotifier::OnDate()
{
    Repaint();
}

void TDownloadGfxNotifier::OnSize(qint64 size)
{
    // Sizes are added to GroupSize, not set, so each call adds once more; for example, two reports
    // of 500 raise a group by 1000.
    if (IsNews()) {
        for (TDownloadNode *group : GroupRows())
            group->GroupSize += size;
    }
    Repaint();
}

void TDownloadGfxNotifier::OnProgress()
{
    Repaint();
}

void TDownloadGfxNotifier::OnData(qint64 count)
{
    // Each data report adds its count to GroupDone of every group row found, in the same way that
    // OnSize adds sizes.
    if (IsNews()) {
        for (TDownloadNode *group : GroupRows())
            group->GroupDone += count;
    }
    Repaint();
}

void TDownloadGfxNotifier::OnStatus(quint8 status)
{
    // A group's completed count rises on every dsDone report, and other statuses leave it
    // unchanged.
    if (IsNews() && status == dsDone) {
        for (TDownloadNode *group : GroupRows())
            ++group->GroupCompleted;
    }
    Repaint();
}

void TDownloadGfxNotifier::OnLog(const QString &text)
{
    TDetailsList *details = m_views->DetailsList();
    // The line reaches the details panel only while the panel shows this download's serial; it
    // goes to the application log whenever a controller exists.
    if (details && details->Serial() == Serial)
        details->AppendLine(text);
    if (Sucker)
        Sucker->Log(text, true);
    Repaint();
}

void TDownloadGfxNotifier::Removed()
{
    // m_removing stays true while the rows are deleted and is restored on return, so the selection
    // changes that the deletions cause do not make the details panel follow a tree.
    QScopedValueRollback<bool> removing(m_views->m_removing, true);
    if (AllNode)
        m_views->AllTree()->Model()->DeleteRow(AllNode);
    if (List && ListNode)
        List->DeleteRow(ListNode);
    // Both pointers are cleared, so any later Repaint or GroupRows call on this notifier touches
    // no deleted row.
    AllNode = nullptr;
    ListNode = nullptr;
    TDetailsList *details = m_views->DetailsList();
    if (details && details->Serial() == Serial)
        details->ClearDownload();
}

TDownloadViews::TDownloadViews(QWidget *parent)
    : QObject(parent)
{
    // makeTree names each tree and hooks up its selection; when there is no parent, the tree is
    // recorded in m_ownWidgets for the destructor to free.
    m_http = makeTree(QStringLiteral("HttpTree"), parent);
    m_ftp = makeTree(QStringLiteral("FtpTree"), parent);
    m_nntp = makeTree(QStringLiteral("NntpTree"), parent);
    m_misc = makeTree(QStringLiteral("MiscTree"), parent);
    m_all = makeTree(QStringLiteral("AllTree"), parent);
    m_details = new TDetailsList(parent);
    if (!parent)
        m_ownWidgets << m_details;
    // Existing downloads are added before the observer is registered; DownloadAdded ignores
    // serials that are already bound, so a later added event for one of them makes no second row.
    if (Sucker && Sucker->Downloads) {
        for (qint64 serial : Sucker->Downloads->serials())
            DownloadAdded(Sucker->Downloads->find(serial), serial);
        Sucker->Downloads->addObserver(this);
    }
}

TDownloadViews::~TDownloadViews()
{
    // At program end the controller went first and took its observers along.
    if (Sucker && Sucker->Downloads)
        Sucker->Downloads->removeObserver(this);
    // A QPointer becomes null once its widget is deleted elsewhere, and deleting null does
    // nothing, so widgets that are already gone are skipped.
    for (const QPointer<QWidget> &widget : std::as_const(m_ownWidgets))
        delete widget.data();
}

TDownloadTree *TDownloadViews::makeTree(const QString &name, QWidget *parent)
{
    auto *tree = new TDownloadTree(parent);
    tree->setObjectName(name);
    if (!parent)
        m_ownWidgets << tree;
    // Changes to the selection and to the current index both reload the panel from this tree,
    // except while rows are being removed.
    const auto follow = [this, tree] {
        if (!m_removing)
            UpdateDetails(tree);
    };
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, follow);
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, follow);
    return tree;
}

TDownloadGfxNotifier *TDownloadViews::Notifier(qint64 serial) const
{
    const auto it = m_notifiers.find(serial);
    // Unknown serials, including removed ones, give null, and every observer method below then
    // does nothing.
    return it == m_notifiers.end() ? nullptr : it->second.get();
}

void TDownloadViews::RefreshAll()
{
    for (TDownloadTree *tree : Trees())
        tree->Model()->AllChanged();
}

void TDownloadViews::DownloadAdded(TPluginDownload *download, qint64 serial)
{
    // A null download, serial 0, or a serial that is already bound is ignored, so each serial has
    // one notifier and at most one row per tree.
    if (!download || serial == 0 || m_notifiers.count(serial))
        return;
    auto notifier = std::make_unique<TDownloadGfxNotifier>(this, serial, download->Kind);
    TSProject *project = download->Project;
    // Only news downloads read a title; together with the project, it picks the news group in both
    // trees.
    const QString title = download->Kind == dkNews ? download->GetValue(QStringLiteral("title")) : QString();

    TDownloadListModel *all = m_all->Model();
    // In the All tree, news downloads are grouped by project and title, and every other kind by
    // project alone.
    TDownloadNode *allParent = download->Kind == dkNews ? all->FindNewsGroup(project, title)
                                                        : all->FindProjectGroup(project);
    notifier->AllNode = all->AddDownloadRow(allParent, serial);

    switch (download->Kind) {
    case dkHttp:
    case dkFtp: {
        TDownloadListModel *list = (download->Kind == dkHttp ? m_http : m_ftp)->Model();
        notifier->List = list;
        notifier->ListNode = list->AddDownloadRow(list->FindProjectGroup(project), serial);
        break;
    }
    case dkNews: {
        TDownloadListModel *list = m_nntp->Model();
        notifier->List = list;
        notifier->ListNode = list->AddDownloadRow(list->FindNewsGroup(project, title), serial);
        break;
    }
    // Kinds other than HTTP, FTP and news go to the Misc tree as top-level rows with no group.
    default:
        notifier->List = m_misc->Model();
        notifier->ListNode = notifier->List->AddDownloadRow(nullptr, serial);
        break;
    }
    // The notifier goes into the map only after both of its rows exist.
    m_notifiers.emplace(serial, std::move(notifier));
}

void TDownloadViews::UpdateDetails(TDownloadTree *list)
{
    if (!m_details)
        return;
    // The panel is cleared first, so a focused group row, no focused row, or a missing controller
    // leaves it empty.
    m_details->ClearDownload();
    const TDownloadNode *node = list->NodeAt(list->currentIndex());
    if (!node || node->Kind != TDownloadNode::DownloadRow || !Sucker || !Sucker->Downloads)
        return;
    // The download is looked up by the row's serial at the moment the focus changes.
    m_details->ShowDownload(Sucker->Downloads->find(node->Download), node->Download);
}

void TDownloadViews::FollowPage(const QWidget *page)
{
    if (!m_details)
        return;
    // Only the tree whose parent widget is page counts; a null page, or a page that holds no tree,
    // falls through to clearing the panel.
    for (TDownloadTree *tree : Trees()) {
        if (page && tree->parentWidget() == page) {
            UpdateDetails(tree);
            return;
        }
    }
    m_details->ClearDownload();
}

void TDownloadViews::downloadAdded(TPluginDownload *download, qint64 serial)
{
    DownloadAdded(download, serial);
}

void TDownloadViews::downloadDate(TPluginDownload *, qint64 serial, TDateTime)
{
    if (TDownloadGfxNotifier *n = Notifier(serial))
        n->OnDate();
}

void TDownloadViews::downloadSize(TPluginDownload *, qint64 serial, qint64 size)
{
    if (TDownloadGfxNotifier *n = Notifier(serial))
        n->OnSize(size);
}

void TDownloadViews::downloadProgress(TPluginDownload *, qint64 serial, qint64, qint64)
{
    if (TDownloadGfxNotifier *n = Notifier(serial))
        n->OnProgress();
}

void TDownloadViews::downloadData(TPluginDownload *, qint64 serial, qint64 count)
{
    if (TDownloadGfxNotifier *n = Notifier(serial))
        n->OnData(count);
}

void TDownloadViews::downloadStatus(TPluginDownload *, qint64 serial, quint8 status)
{
    if (TDownloadGfxNotifier *n = Notifier(serial))
        n->OnStatus(status);
}

void TDownloadViews::downloadLog(TPluginDownload *, qint64 serial, const QString &text)
{
    if (TDownloadGfxNotifier *n = Notifier(serial))
        n->OnLog(text);
}

void TDownloadViews::downloadRemoved(qint64 serial)
{
    const auto it = m_notifiers.find(serial);
    if (it == m_notifiers.end())
        return;
    // The notifier leaves the map before Removed runs, so events raised during the row deletions
    // find no binding for this serial.
    std::unique_ptr<TDownloadGfxNotifier> notifier = std::move(it->second);
    m_notifiers.erase(it);
    notifier->Removed();
}
