#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The main window's page browser: a built-in page, or the HTML a form post
// to the maker's site answers. It shows text and pictures of the program
// only: nothing is fetched for a page beyond the page itself, no script
// runs, and a link the user clicks goes to the desktop when it is http,
// https or mailto, and nowhere otherwise.
class PageView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;

    // A page among the program's resources (":/..."), each placeholder
    // ("%site%") replaced by its value, HTML-escaped; a missing page shows a
    // short "page not found" text.
    void ShowResource(const QString &path, const QList<QPair<QString, QString>> &placeholders = {});
    // Posts a form-encoded body and shows the page that comes back, cut to
    // MaxPageBytes; a failed request shows a short error page.
    void Post(const QUrl &url, const QByteArray &body);
    // Whether a post is still waiting for its answer.
    bool Loading() const;

    // Where a clicked link goes, once LinkAllowed let it through: the owner
    // sets it (the program hands it to its windows' opener, which tells the
    // user when nothing could open it). Unset, a click does nothing.
    using Opener = std::function<void(const QUrl &)>;
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    // Whether a link from a page may be handed to the desktop.
    static bool LinkAllowed(const QUrl &url);

    // The most a page from the network may hold.
    static constexpr qint64 MaxPageBytes = 2 * 1024 * 1024;

signals:
    // A post was answered (or failed) and its page is shown.
    void pageLoaded(bool ok);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void LinkClicked(const QUrl &url);
    void ReadReply();
    void ReplyFinished();
    void ShowError(const QString &text);
    void Cancel();

    Opener m_opener;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_page;
    bool m_cut = false;
};
