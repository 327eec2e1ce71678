/*
 * Turns pasted, typed and dropped text into downloads, and hands download addresses back out to
 * the browser or the clipboard. Pasted and typed text goes through UrlPaste and then AddOne, which
 * adds the address through the global Sucker, runs a start pass and selects the view for it;
 * several pasted addresses go to Sucker->AddUrls instead. Drops on the main window reach the event
 * filter that the constructor installs. CanDrop vets them and DropTargetDrop carries them out, and
 * an address there wins over any project files. The list commands find the download tree of the
 * shown page through the window's page stack, then read addresses from the download records of the
 * selected rows.
 */
#include "ui/forms/mainpaste.h"

#include "base/utils.h"
#include "core/downloadevents.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/urlpaste.h"
#include "core/windowservices.h"
#include "contract/plugindownload.h"
#include "platform/browserlauncher.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/main.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>

namespace {

// Forwards only while a Sucker exists, so lines logged before it is made or after it is gone are
// dropped silently.
void log(const QString &text)
{
    if (Sucker)
        Sucker->Log(text);
}

// Only the name's suffix is tested, ignoring case, so "Site.SPF" counts and the file's contents
// are never read.
bool isProjectFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".spf"), Qt::CaseInsensitive);
}

} // namespace

TMainPaste::TMainPaste(TfoMain *main)
    : QObject(main)
    , m_main(main)
{
    setObjectName(QStringLiteral("MainPaste"));
    // The window must accept drops and be filtered here; the filter then sees every drag and drop
    // event before the window's own handlers do.
    main->setAcceptDrops(true);
    main->installEventFilter(this);
}

TMainPaste::~TMainPaste() = default;

// --- Adding -------------------------------------------------------------------

bool TMainPaste::AddOne(const QString &url, bool prompt)
{
    // Without a Sucker nothing can be added, and the caller sees false just as if no download had
    // resulted.
    if (!Sucker)
        return false;
    // Paste and drops pass prompt true and go through AddDownloadPrompt; Quick Download passes
    // false and adds directly. Either call gives null when nothing was added.
    TPluginDownload *added = prompt ? Sucker->AddDownloadPrompt(url, QString(), nullptr, QStringList())
                                    : Sucker->AddDownload(url, QString(), nullptr, QStringList(), nullptr);
    // The start pass and the view selection run whether or not a download was added.
    Sucker->StartDownloads();
    m_main->SelectViewForUrl(url);
    return added != nullptr;
}

void TMainPaste::PasteUrls()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // With no clipboard (no GUI) nothing happens.
    if (clipboard)
        PasteText(clipboard->text());
}

void TMainPaste::PasteText(const QString &text)
{
    if (!Sucker)
        return;
    const QStringList urls = UrlPaste::addresses(text);
    // Zero addresses does nothing; exactly one goes through AddOne with prompting; two or more are
    // passed together as one text to AddUrls.
    if (urls.size() == 1)
        AddOne(urls.first(), true);
    else if (urls.size() > 1)
        Sucker->AddUrls(UrlPaste::addUrlsText(Strings::SiteUrl, urls));
}

void TMainPaste::QuickDownload()
{
    QInputDialog dialog(m_main);
    dialog.setObjectName(QStringLiteral("QuickDownload"));
    dialog.setWindowTitle(Strings::QuickTitle);
    dialog.setLabelText(Strings::QuickText);
    dialog.setInputMode(QInputDialog::TextInput);
    // The box is 420 pixels wide and keeps the height its contents need.
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString url = dialog.textValue().trimmed();
    // Blank or whitespace-only input ends quietly, with no message.
    if (url.isEmpty() || !Sucker)
        return;
    if (!AddOne(url, false)) {
        // Typed text that no protocol plug-in takes: say so rather than
        // close the box as if it had been added.
        const QString reason = Strings::formatText(Strings::NewNoPlugin, {TSUtils::urlWithoutLogin(url)});
        // The message text is built from urlWithoutLogin(url), not from the raw typed text, before
        // it goes to the log and the message box.
        log(reason);
        Sucker->Windows->showMessage(reason);
    }
}

// --- Drops ----------------------------------------------------------------------

QString TMainPaste::DroppedAddress(const QMimeData *data)
{
    if (!data)
        return QString();
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile() && !url.isEmpty())
                return url.toString();
        }
        // Files only: they are not an address, whatever text comes along.
        return QString();
    }
    if (data->hasText())
        return data->text().left(UrlPaste::MaxTextChars).section(QLatin1Char('\n'), 0, 0).trimmed();
    return QString();
}

bool TMainPaste::CanDrop(const QMimeData *data)
{
    if (!data)
        return false;
    // Any address makes the drop acceptable before files are looked at.
    if (!DroppedAddress(data).isEmpty())
        return true;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && isProjectFile(url.toLocalFile()))
            return true;
    }
    return false;
}

void TMainPaste::DropTargetDrop(const QMimeData *data)
{
    if (!data)
        return;
    const QString address = DroppedAddress(data);
    if (!address.isEmpty()) {
        // An address takes the whole drop: it is added with prompting, and any project files
        // dropped with it are ignored.
        AddOne(address, true);
        return;
    }
    for (const QUrl &url : data->urls()) {
        // Each project file in the drop opens in turn, by its absolute path.
        if (url.isLocalFile() && isProjectFile(url.toLocalFile()))
            m_main->OpenProject(QFileInfo(url.toLocalFile()).absoluteFilePath());
    }
}

bool TMainPaste::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_main) {
        switch (event->type()) {
        // DragEnter and DragMove both have to be accepted, or the cursor shows the drop as
        // refused. The cast holds for both, because QDragEnterEvent derives from QDragMoveEvent.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (CanDrop(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Returning true keeps these events from the window itself.
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // The drop checks CanDrop once more, so nothing is done for data the drag stage would
            // have refused.
            if (!CanDrop(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            DropTargetDrop(drop->mimeData());
            return true;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- Addresses of the lists -------------------------------------------------------

TDownloadTree *TMainPaste::CurrentDownloadTree() const
{
    // A tree belongs to the shown page when the page is its direct parent widget; other pages,
    // such as news, yield null.
    const QWidget *page = m_main->Pages()->currentWidget();
    if (!page || !m_main->DownloadViews())
        return nullptr;
    for (TDownloadTree *tree : m_main->DownloadViews()->Trees()) {
        if (tree->parentWidget() == page)
            return tree;
    }
    return nullptr;
}

void TMainPaste::AddNodeUrls(const TDownloadNode *node, QStringList &urls)
{
    if (!node)
        return;
    // The walk is depth-first in child order. A download row whose record Downloads can no longer
    // find adds nothing, and root rows add nothing.
    switch (node->Kind) {
    case TDownloadNode::DownloadRow:
        if (Sucker && Sucker->Downloads) {
            if (const TPluginDownload *download = Sucker->Downloads->find(node->Download))
                urls.append(download->Url);
        }
        break;
    case TDownloadNode::ProjectRow:
    case TDownloadNode::GroupRow:
        for (const auto &child : node->Children)
            AddNodeUrls(child.get(), urls);
        break;
    case TDownloadNode::RootRow:
        break;
    }
}

void TMainPaste::OpenSelectedInBrowser()
{
    TDownloadTree *tree = CurrentDownloadTree();
    if (!tree || !Sucker || !Sucker->Downloads)
        return;
    for (const QModelIndex &index : tree->SelectedRows()) {
        const TDownloadNode *node = tree->NodeAt(index);
        // Only download rows open here; project and group rows are skipped, whereas Copy URL
        // expands them.
        if (!node || node->Kind != TDownloadNode::DownloadRow)
            continue;
        const TPluginDownload *download = Sucker->Downloads->find(node->Download);
        if (!download)
            continue;
        // The browser's request for it must not be taken over again.
        const QString url = download->Url;
        Sucker->LastUrl = url;
        OpenInBrowser(url, true);
    }
}

void TMainPaste::CopySelectedUrls()
{
    TDownloadTree *tree = CurrentDownloadTree();
    if (!tree)
        return;
    QStringList urls;
    // Addresses are not merged: selecting a project and one of its downloads lists that download's
    // address twice.
    for (const QModelIndex &index : tree->SelectedRows())
        AddNodeUrls(tree->NodeAt(index), urls);
    const QString text = urls.join(QLatin1Char('\n'));
    // When nothing was collected, the clipboard keeps what it held.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

bool TMainPaste::OpenInBrowser(const QString &url, bool viaBrowser)
{
    switch (BrowserLauncher::instance().open(url, viaBrowser)) {
    // Both Browser and Desktop count as success; only Refused and Failed leave a line in the log.
    case BrowserLauncher::Result::Browser:
    case BrowserLauncher::Result::Desktop:
        return true;
    case BrowserLauncher::Result::Refused: {
        // The text itself stays out of the log: it may carry a login.
        const QString scheme = QUrl(url.trimmed()).scheme();
        // The logged scheme is cut to 20 characters.
        log(QStringLiteral("Browser: not an http, https or ftp address, not opened (scheme \"%1\")").arg(scheme.left(20)));
        return false;
    }
    case BrowserLauncher::Result::Failed:
        log(QStringLiteral("Browser: the address could not be handed to the browser"));
        return false;
    }
    return false;
}

QString TMainPaste::GetBrowserCommand()
{
    return BrowserLauncher::instance().browserCommand();
}
