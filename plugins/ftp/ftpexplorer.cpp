#include "ftpexplorer.h"

#include "exnotifier.h"
#include "ftpsites.h"

#include "plugins/explorer/explorerboxes.h"
#include "plugins/explorer/explorerlog.h"
#include "plugins/explorer/explorerplugin.h"

#include "contract/plugindownload.h"
#include "contract/sivanocore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <utility>

namespace FileRover {

namespace {

// Folder-strip images of the tree; a node's image modulo 2 is its "open"
// variant.
constexpr int HostImage = 0;
constexpr int FolderImage = 2;
constexpr int LinkImage = 3;

// A listed name becomes one path segment of an address; names that would
// name another folder, or hold control characters, are refused.
bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A name from a server as it may stand in a log line: control characters
// shown as "?", and not too long.
QString printable(const QString &name)
{
    QString shown = name.left(200);
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    }
    return shown;
}

QString folderOf(const QString &url)
{
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

// A tree node shows a folder's name; the address is built again from the
// path segment it stands for, as encoded in the listing's address.
constexpr int SegmentRole = Qt::UserRole + 8;

// Where the path of an address starts (its "/" after the host), or -1.
qsizetype pathStart(const QString &address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    return scheme < 0 ? -1 : address.indexOf(QLatin1Char('/'), scheme + 3);
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The address as people read it: the path's segments decoded, except those
// whose decoded form could not be told from an address ("%" or "/" in a
// name, control characters): they stay encoded.
QString readableAddress(const QString &address)
{
    const qsizetype start = pathStart(address);
    if (start < 0)
        return address;
    QStringList segments = address.mid(start).split(QLatin1Char('/'));
    for (QString &segment : segments) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded.contains(QLatin1Char('%')) || decoded.contains(QLatin1Char('/')) || !isSafeName(decoded))
            continue;
        segment = decoded;
    }
    return address.left(start) + segments.join(QLatin1Char('/'));
}

// The address a listing is made for: the path encoded as listed names are
// (UTF-8, every character but the unreserved ones), escapes already there
// kept, in upper case.
QString encodedAddress(const QString &address)
{
    const qsizetype start = pathStart(address);
    if (start < 0)
        return address;
    QString encoded = address.left(start);
    const QString path = address.mid(start);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('%') && i + 2 < path.size() && isHex(path.at(i + 1)) && isHex(path.at(i + 2))) {
            encoded += QLatin1Char('%') + path.mid(i + 1, 2).toUpper();
            i += 2;
        } else if (c == QLatin1Char('/')) {
            encoded += c;
        } else {
            // Surrogate pairs go together.
            const qsizetype length = c.isHighSurrogate() && i + 1 < path.size() ? 2 : 1;
            encoded += QString::fromLatin1(QUrl::toPercentEncoding(path.mid(i, length)));
            i += length - 1;
        }
    }
    return encoded;
}

} // namespace

TfoFtpExplorer::TfoFtpExplorer(QWidget *parent)
    : TExplorerFilesForm({QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Size"),
                          QStringLiteral("Date"), QStringLiteral("Rights")},
                         2, QStringLiteral("Address "), TSiteKind::Ftp(), parent)
{
    setObjectName(QStringLiteral("foFtpExplorer"));
    setWindowTitle(QStringLiteral("FTP Explorer"));
    SetHelpScript(QStringLiteral("Explorer_Ftp"));
    createActions();
    AddPresetMenus(FtpSites, FtpSiteCount);

    connect(GoButton, &QToolButton::clicked, this, guard([this] { ListDirectory(); }));
    connect(PathBox->lineEdit(), &QLineEdit::returnPressed, this, guard([this] { ListDirectory(); }));
    connect(DirTree, &QTreeWidget::itemDoubleClicked, this, guard([this](QTreeWidgetItem *node, int) { OpenTreeNode(node); }));
    connect(FileView, &TExplorerFileList::RowActivated, this, guard([this](int row) { DownloadRow(row); }));
}

TfoFtpExplorer::~TfoFtpExplorer()
{
    // A listing still running must not report to a window that is gone.
    Abort();
}

void TfoFtpExplorer::createActions()
{
    actDisconnect = NewAction("actDisconnect", QStringLiteral("&Abort"), QStringLiteral("Stop the listing"), ToolAbort);
    actDisconnect->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_D)});
    actRefresh = NewAction("actRefresh", QStringLiteral("&Refresh"), QStringLiteral("List the folder again"), ToolRefresh);
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    actUpLevel = NewAction("actUpLevel", QStringLiteral("&Up One Level"), QStringLiteral("List the parent folder"),
                           ToolUpLevel);
    actUpLevel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    actDownload = NewAction("actDownload", QStringLiteral("&Download Checked"),
                            QStringLiteral("Download the checked files"), ToolDownload);
    actDownload->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});

    connect(actDisconnect, &QAction::triggered, this, guard([this] { Abort(); }));
    connect(actRefresh, &QAction::triggered, this, guard([this] { ListDirectory(); }));
    connect(actUpLevel, &QAction::triggered, this, guard([this] { UpLevel(); }));
    connect(actDownload, &QAction::triggered, this, guard([this] { DownloadChecked(); }));

    ToolBar->insertActions(actSelectAll, {actConnect, actDisconnect, actRefresh, actUpLevel});
    ToolBar->insertSeparator(actSelectAll);
    ToolBar->insertAction(actSelectAll, actDownload);
    mnuFile->insertAction(actExit, actDownload);
    mnuFile->insertSeparator(actExit);
    mnuNavigate->addActions({actConnect, actRefresh, actUpLevel, actDisconnect});
    FileMenu->insertAction(actCheckSelected, actDownload);
}

void TfoFtpExplorer::ListDirectory()
{
    FileView->Clear();
    TypeIcons.Clear();
    QString address = PathBox->currentText().trimmed();
    // Login data go only to the scheme, host and port they were given for.
    KeepLoginFor(address);
    Abort();
    if (address.isEmpty())
        return;
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    if (address.contains(QLatin1String("://"))) {
        if (!address.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
            ExplorerBoxes::current().beep();
            PathBox->setFocus();
            return;
        }
    } else {
        address.prepend(QLatin1String("ftp://"));
    }
    // The box and the history read as names do; the listing gets the
    // address encoded.
    const QString readable = readableAddress(address);
    address = encodedAddress(address);
    if (!ShowAddress(address))
        return;
    PathBox->setEditText(readable);
    AddToHistory(readable, false);
    TSivanoCore *core = Sivano();

    auto *notifier = new TExNotifier(this);
    ListNotifier = notifier;
    TPluginDownload *job = nullptr;
    if (!HasLoginData()) {
        job = core->AddDirectDownload(TShortText(address), notifier);
    } else {
        job = core->AddDirectDownloadFreezed(TShortText(address), notifier);
        if (job) {
            job->SetPassword(Password);
            job->SetUser(Login);
            job->SetValue(QStringLiteral("port"), QString::number(Port));
            job->SetStatus(dcStart);
        }
    }
    if (!job) {
        // No download took the notifier over: it is still ours.
        notifier->Explorer = nullptr;
        if (ListNotifier == notifier)
            ListNotifier = nullptr;
        delete notifier;
        return;
    }
    if (ListNotifier == notifier)
        LoadStarted();
}

void TfoFtpExplorer::Abort()
{
    TExNotifier *running = std::exchange(ListNotifier, nullptr);
    ReleaseNotifier(running);
    LoadStopped(running != nullptr);
}

void TfoFtpExplorer::AddTreePath(const QString &Url, bool IsLink)
{
    if (!Url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return;
    QTreeWidgetItem *node = nullptr;
    for (const QString &piece : Url.mid(6).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString name = QUrl::fromPercentEncoding(piece.toUtf8());
        QTreeWidgetItem *child = m_treeIndex.Child(node, name);
        if (!child) {
            if (node) {
                child = new QTreeWidgetItem(node);
                node->setExpanded(true);
                SetNodeImage(child, IsLink ? LinkImage : FolderImage);
            } else {
                child = new QTreeWidgetItem(DirTree);
                SetNodeImage(child, HostImage);
                if (HasLoginData())
                    SetNodeLogPass(child, CurrentLogPass());
            }
            child->setText(0, name);
            child->setData(0, SegmentRole, piece);
            m_treeIndex.Add(node, child, name);
        }
        node = child;
    }
    // The folder being listed shows its "open" image.
    if (node && Url == encodedAddress(PathBox->currentText()))
        SetNodeImage(node, NodeImage(node) % 2);
}

void TfoFtpExplorer::ListValue(TPluginDownload *job, const QString &name, const QString &value)
{
    const QString url = job->Url;
    AddTreePath(url, false);
    const bool file = name == QLatin1String("ftpfile");
    const bool folder = name == QLatin1String("ftpdirectory");
    const bool link = name == QLatin1String("ftplink");
    if (!file && !folder && !link)
        return;
    if (!isSafeName(value)) {
        ListLog(formatText(Text("BadName"), {printable(value)}));
        return;
    }
    // Each name is one segment of the address, whatever it holds.
    const QString address = folderOf(url) + QString::fromLatin1(QUrl::toPercentEncoding(value));
    if (!file) {
        AddTreePath(address + QLatin1Char('/'), link);
        return;
    }
    QString typeName;
    const QIcon icon = TypeIcons.IconFor(value, &typeName);
    bool ok = false;
    qint64 size = job->GetValue(QStringLiteral("filesize")).trimmed().toLongLong(&ok);
    if (!ok || size < 0)
        size = 0;
    const QString sizeText = Sivano() ? Sivano()->FormatSize(size).toString() : QString::number(size);
    FileView->AddRow({value, typeName, sizeText, job->GetValue(QStringLiteral("filedate")),
                      job->GetValue(QStringLiteral("fileperm"))},
                     icon, address, size);
}

void TfoFtpExplorer::ListStatus(TPluginDownload *job, quint8 status)
{
    LoadEnded(status, job->Url);
    if (status == dsDone)
        AddTreePath(job->Url, false);
}

void TfoFtpExplorer::ListLog(const QString &text)
{
    LoadLine(text);
}

void TfoFtpExplorer::UpLevel()
{
    const QString parent = parentAddress(PathBox->currentText().trimmed());
    if (parent.isEmpty()) {
        ExplorerBoxes::current().beep();
        return;
    }
    PathBox->setEditText(parent);
    ListDirectory();
}

void TfoFtpExplorer::DownloadChecked()
{
    QueueChecked(actDownload, {});
}

void TfoFtpExplorer::DownloadRow(int row)
{
    DownloadFile(FileView->Address(row));
}

void TfoFtpExplorer::OpenTreeNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    QList<QTreeWidgetItem *> chain;
    for (QTreeWidgetItem *each = node; each; each = each->parent())
        chain.prepend(each);
    QString address = QStringLiteral("ftp://");
    bool found = false;
    for (QTreeWidgetItem *each : chain) {
        address += each->data(0, SegmentRole).toString() + QLatin1Char('/');
        // The top-most login data win.
        if (const std::optional<TLogPass> pass = NodeLogPass(each); pass && !found) {
            ApplyLogPass(*pass);
            found = true;
        }
    }
    PathBox->setEditText(readableAddress(address));
    ListDirectory();
}

void TfoFtpExplorer::closeEvent(QCloseEvent *event)
{
    TExplorerFilesForm::closeEvent(event);
    if (event->isAccepted())
        Abort();
}

} // namespace FileRover
