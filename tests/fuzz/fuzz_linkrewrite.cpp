// A crawled page whose saved copy gets its links pointed at the local
// files. The first byte picks where the page lies on its site, the rest is
// the page. Links are found and named as a web project does; each local
// link must lead to a file inside the project's folder when a browser
// follows it from the saved page, and a page without links to rewrite must
// come out byte for byte as it went in.
#include "base/filesafety.h"
#include "base/htmlparser.h"
#include "base/utils.h"
#include "common/fakedownload.h"
#include "core/engine/hlinks.h"
#include "download.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A page of a project, saved in the site's layout under root.
class SavedPage : public FakeDownload
{
public:
    SavedPage(const QString &url, const QString &root) : FakeDownload(url), m_root(root) { Kind = dkHttp; }
    QString GetLocalName(const QString &url) override { return TCurlDownload::localNameIn(m_root, url, true); }

private:
    QString m_root;
};

struct Free
{
    void operator()(TPluginDownload *download) const { download->Free(); }
};

struct Site
{
    QTemporaryDir dir;
    QString root;
    Site()
    {
        root = dir.path() + QStringLiteral("/site");
        QDir().mkpath(root + QStringLiteral("/example.org/dir"));
        root = QFileInfo(root).canonicalFilePath();
        QFile(root + QStringLiteral("/example.org/index.html")).open(QIODevice::WriteOnly);
        QFile(root + QStringLiteral("/example.org/dir/page.html")).open(QIODevice::WriteOnly);
    }
};

QByteArray rewrite(const QByteArray &page, const QString &localFile, TPluginDownload *download,
                   const TRewriteLinks &links)
{
    TSHLinks handler(nullptr);
    QBuffer buffer;
    buffer.setData(page);
    buffer.open(QIODevice::ReadWrite);
    handler.RewriteLinks(buffer, localFile, download, links);
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Site site;
    if (size == 0)
        return 0;
    const QByteArray page(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const bool inFolder = data[0] & 1;
    const QString url = inFolder ? QStringLiteral("http://example.org/dir/page.html")
                                 : QStringLiteral("http://example.org/index.html");
    const std::unique_ptr<SavedPage, Free> download(new SavedPage(url, site.root));
    const QString localFile = download->GetLocalName(url);
    if (localFile.isEmpty())
        abort();

    if (rewrite(page, localFile, download.get(), TRewriteLinks()) != page)
        abort();

    THtmlParser parser;
    parser.LoadFromData(page);
    QStringList found;
    parser.GetLinks(found, false);
    TRewriteLinks links;
    for (const QString &raw : std::as_const(found)) {
        const QString address = TSUtils::UrlReconstruct(url, raw);
        const QString local = download->GetLocalName(address);
        // Only names that stay in the project's folder are linked to.
        if (local.isEmpty() || !FileSafety::liesInside(local, site.root))
            continue;
        links.Append(raw, address);
        const QString reference = TSHLinks::LocalReference(localFile, local);
        // Followed from the saved page, the link opens the local file.
        const QUrl relative(reference);
        if (!relative.scheme().isEmpty() || !relative.host().isEmpty())
            abort();
        const QString target = QUrl::fromLocalFile(localFile).resolved(relative).toLocalFile();
        if (!FileSafety::liesInside(target, site.root))
            abort();
    }
    const QByteArray rewritten = rewrite(page, localFile, download.get(), links);
    (void)rewritten;
    return 0;
}
