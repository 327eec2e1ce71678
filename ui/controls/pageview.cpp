/*
 * Shows either a built-in page read from a file with its placeholders filled, or the HTML answer
 * to a form post, in a text browser that loads only qrc resources and passes clicked links to an
 * opener the owner sets. Only one post is pending at a time, because ShowResource and Post both
 * call Cancel first, which detaches and aborts the current reply. ReadReply gathers reply data
 * into m_page up to MaxPageBytes. On overflow it aborts the reply and shows the cut page at once;
 * otherwise ReplyFinished shows the page or an error page. Each of these endings emits pageLoaded.
 */
#include "ui/controls/pageview.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace {

QString simplePage(const QString &title, const QString &text)
{
    // Title and text are HTML-escaped, so a file path or a network error string shows as plain
    // text and not as markup.
    return QStringLiteral("<html><body><h3>%1</h3><p>%2</p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

PageView::PageView(QWidget *parent)
    : QTextBrowser(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // With automatic link following off, a click only raises anchorClicked, so the browser never
    // navigates by itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &PageView::LinkClicked);
}

PageView::~PageView()
{
    // A pending reply is disconnected before the view goes, so none of its signals reach a
    // half-destroyed object.
    Cancel();
}

bool PageView::Loading() const
{
    return !m_reply.isNull();
}

bool PageView::LinkAllowed(const QUrl &url)
{
    // The scheme is compared in lower case, so a scheme written in capitals is accepted as well.
    const QString scheme = url.scheme().toLower();
    return url.isValid()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
               || scheme == QLatin1String("mailto"));
}

void PageView::LinkClicked(const QUrl &url)
{
    // Relative links of a posted page have no base to resolve against.
    if (LinkAllowed(url) && m_opener)
        m_opener(url);
}

QVariant PageView::loadResource(int type, const QUrl &name)
{
    // Pictures and style sheets come from the program itself, never from
    // the network or the user's files.
    if (name.scheme() == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, name);
    // An empty QVariant leaves the resource out, so images or style sheets that a posted page
    // names are never fetched.
    return QVariant();
}

void PageView::Cancel()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Clearing and disconnecting before abort keeps any finished signal that abort raises away
        // from ReplyFinished, and makes Loading false at once.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PageView::ShowResource(const QString &path, const QList<QPair<QString, QString>> &placeholders)
{
    Cancel();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setHtml(simplePage(tr("Page not found"), tr("The page %1 is not part of this program.").arg(path)));
        return;
    }
    // Reads at most MaxPageBytes, so a longer resource is cut, and the bytes are taken as UTF-8.
    QString page = QString::fromUtf8(file.read(MaxPageBytes));
    // Matching is case-insensitive and only the values are escaped, so the page's own markup stays
    // in effect.
    for (const auto &[placeholder, value] : placeholders)
        page.replace(placeholder, value.toHtmlEscaped(), Qt::CaseInsensitive);
    setHtml(page);
}

void PageView::Post(const QUrl &url, const QByteArray &body)
{
    Cancel();
    m_page.clear();
    m_cut = false;
    // User info is removed, so a name or password inside the URL is not shown.
    setHtml(simplePage(tr("Loading"), url.toDisplayString(QUrl::RemoveUserInfo)));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // No redirect may take the post to a scheme other than the one asked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->post(request, body);
    connect(m_reply, &QIODevice::readyRead, this, &PageView::ReadReply);
    connect(m_reply, &QNetworkReply::finished, this, &PageView::ReplyFinished);
}

void PageView::ReadReply()
{
    if (!m_reply)
        return;
    // Asks for one byte more than the room left, so an overflow can be seen: with 2097142 bytes
    // held it reads up to 11, and if all 11 arrive the size is 2097153, which exceeds 2097152 and
    // cuts.
    const QByteArray chunk = m_reply->read(MaxPageBytes - m_page.size() + 1);
    m_page += chunk;
    if (m_page.size() > MaxPageBytes) {
        m_page.truncate(MaxPageBytes);
        m_cut = true;
        // The rest is not wanted: stop the transfer and show what came.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        // Shown here because the disconnected reply will never reach ReplyFinished.
        setHtml(QString::fromUtf8(m_page));
        emit pageLoaded(true);
    }
}

void PageView::ReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Drains data that arrived after the last readyRead; a cut there clears m_reply, which the
    // next check catches.
    ReadReply();
    if (!m_reply)
        return;  // cut: already shown
    m_reply = nullptr;
    reply->deleteLater();
    // On error the gathered bytes are dropped and only the error text is shown.
    if (reply->error() != QNetworkReply::NoError) {
        ShowError(reply->errorString());
        emit pageLoaded(false);
        return;
    }
    setHtml(QString::fromUtf8(m_page));
    emit pageLoaded(true);
}

void PageView::ShowError(const QString &text)
{
    setHtml(simplePage(tr("The page could not be loaded"), text));
}
