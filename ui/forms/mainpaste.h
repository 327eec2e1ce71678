#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QMimeData;
struct TDownloadNode;
class TDownloadTree;
class TfoMain;

// The main window's commands that take addresses in and hand them out:
// Paste URL(s), Quick Download, addresses and project files dropped on the
// window, Open URL in Browser and Copy URL over the download lists.
//
// Made by the main window, whose actions actCopy, actQuickDown,
// actPopupHSurfTo and actPopupHCopyUrl run these commands; it takes the
// window's drops.
class TMainPaste : public QObject
{
    Q_OBJECT

public:
    explicit TMainPaste(TfoMain *main);
    ~TMainPaste() override;

    // The addresses of the clipboard's text: one is added (asking as the
    // settings say) and started, several open the add-URLs dialog.
    void PasteUrls();
    void PasteText(const QString &text);
    // Asks for one address and adds it as it is.
    void QuickDownload();
    // A dropped address is added; otherwise each dropped ".spf" file opens
    // as a project.
    void DropTargetDrop(const QMimeData *data);
    // Whether a drop of data would be taken.
    static bool CanDrop(const QMimeData *data);

    // Selected download rows of the shown download list go to the browser.
    void OpenSelectedInBrowser();
    // The addresses under the selected rows, one a line, go to the
    // clipboard.
    void CopySelectedUrls();

    // The download list of the shown page; null on the other pages.
    TDownloadTree *CurrentDownloadTree() const;

    // A download row adds its address; a project or news-group row adds
    // those of the rows under it.
    static void AddNodeUrls(const TDownloadNode *node, QStringList &urls);

    // Hands an address to the browser (viaBrowser and one is found) or to
    // the desktop. Anything but an http, https or ftp address with a host is
    // refused with a line in the log.
    static bool OpenInBrowser(const QString &url, bool viaBrowser);
    // The browser program addresses go to; empty when none is found.
    static QString GetBrowserCommand();

    // The address a drop carries for a download: its first address that is
    // not a local file, or else its plain text; empty when it has none.
    static QString DroppedAddress(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when a download resulted.
    bool AddOne(const QString &url, bool prompt);

    TfoMain *m_main;
};
