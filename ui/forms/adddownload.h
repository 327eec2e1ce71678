#pragma once

#include "contract/notifier.h"
#include "contract/shorttext.h"
#include "core/adddownloaddialoginterface.h"
#include "ui/forms/sform.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class IcmpPinger;
class QAction;
class QTimer;
class QTreeWidgetItem;
class TfoAddDownload;

namespace Ui {
class TfoAddDownload;
}

// A login the user typed for a site, offered again for the rest of the
// program run; never stored. Host is the site's key: scheme, host and port.
struct TUrlPass
{
    QString Host;
    QString Login;
    QString Password;
};

// The notifier of a mirror search page: hands the whole page to the dialog
// that asked for it, or to nobody once that dialog let go of it.
class TSearchNotifier : public TNotifier
{
public:
    explicit TSearchNotifier(TfoAddDownload *form);
    ~TSearchNotifier() override;

    QPointer<TfoAddDownload> Form;

    void OnDate(TDateTime) override {}
    void OnSize(qint64) override {}
    void OnProgress(qint64 Position, qint64 Max) override;
    void OnData(qint64) override {}
    void OnComplete(const QByteArray &Data) override;
    void OnStatus(quint8 Status) override;
    void OnSetValue(const TShortText &, const TShortText &) override {}
    void OnLog(const TShortText &Text) override;

    // The reason the search download last gave for a failure.
    QString Reason;
};

// The "Add Download" prompt: the address, the local file with its recent
// folders and category, referer, login, priority and the start choices;
// its second page searches for mirrors of the file and times each mirror
// host with an ICMP echo. One window per prompt, owned by the caller.
class TfoAddDownload : public TSForm, public AddDownloadDialogInterface
{
    Q_OBJECT

public:
    explicit TfoAddDownload(QWidget *parent = nullptr);
    ~TfoAddDownload() override;

    // AddDownloadDialogInterface
    void SetParams(const TDownloadOptions &options) override;
    void setUrl(const QString &url) override;
    void SetFileName(const QString &path) override;
    void setReferer(const QString &referer) override;
    QString referer() const override;
    void SetPriority(int priority) override;
    void setUseSameParamsEnabled(bool enabled) override;
    int exec() override;
    void GetParams(TDownloadOptions &options) const override;

    // Priority 1..5 from the list; 5 when nothing is selected.
    int GetPriority() const;
    // Enables "&Mirrors" for http, https and ftp and offers a remembered
    // login for the address's site.
    void UrlChanged();

    QString FilePath() const { return m_filePath; }
    bool NoFileYet() const { return m_noFileYet; }
    int PingIndex() const { return m_pingIndex; }
    bool Pinging() const { return m_pinging; }
    TSearchNotifier *SearchNotifier() const { return m_searchNotifier; }

    // Replaces the echo timer (tests put in a fake); the dialog owns it.
    void SetPinger(IcmpPinger *pinger);
    IcmpPinger *Pinger() const { return m_pinger; }

    // The search page of the mirror search arrived.
    void SearchComplete(const QByteArray &page);
    // A line of the search download, and its failure with its reason.
    void SearchLine(const QString &line);
    void SearchFailed(const QString &reason);
    // Times the next untimed row; past the last one the rows are sorted.
    void PingNextMirror();
    // Sorts the mirrors by their time, untimed rows last.
    void SortMirrors();

    // The logins typed in this run, oldest first.
    static QList<TUrlPass> &UrlPasses();
    // The key a login is kept under: scheme, host and port.
    static QString UrlPassKey(const QString &url);

    // The two search services, "%file%" standing for the encoded name.
    // Tests point them at a local server.
    static QStringList SearchAddresses();
    static void SetSearchAddresses(const QStringList &addresses);
    static constexpr const char *FileSearchAddress =
        "http://www.filemirrors.com/ssearch.src?type=equals&file=%file%&size=&page=1&perpage=50";
    static constexpr const char *FtpSearchAddress =
        "http://www.ftpsearch.net/search.php?method=iss&ppage=40&limdom=&limpath=&doexact=&sort=&theme=&query=%file%";

    // Tries of one search: a service that never answers is given up on
    // after them.
    static constexpr int SearchTries = 3;
    // Outside input caps.
    static constexpr int MaxSearchPageBytes = 2 * 1024 * 1024;
    static constexpr int MaxMirrorRows = 100;
    // How many recent folders the file box keeps.
    static constexpr int MaxRecentFolders = 10;
    static constexpr int PingTimeoutMs = 2000;

    // The "Ping (ms)" text of a row not timed.
    static QString untimed() { return QStringLiteral("-"); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void FileTimerTimer();
    void FileBoxButtonClick();
    void FileBoxSelect(int index);
    void CategoryBoxChange(int index);
    void MirrorButtonClick();
    void SearchButtonClick();
    void PingReplied(int ms);
    void PingFailed();
    void actHelpExecute();

private:
    friend class TSearchNotifier;
    void fillRecentFolders();
    void storeRecentFolders();
    void setTopMost(bool on);
    void releaseSearch();
    void stopPinging();
    QString fileNamePart() const;

    std::unique_ptr<Ui::TfoAddDownload> ui;
    QTimer *m_fileTimer = nullptr;
    QAction *m_actHelp = nullptr;
    IcmpPinger *m_pinger = nullptr;
    TSearchNotifier *m_searchNotifier = nullptr;
    QString m_filePath;
    QString m_pendingText;
    bool m_noFileYet = true;
    int m_pingIndex = -1;
    bool m_pinging = false;
    bool m_topMost = false;
    bool m_pingErrorLogged = false;
};
