// The news servers' and the proxies' sections of the settings, as the news
// and the HTTP and FTP plug-ins read them. A server found in a section is
// found again, unchanged but for its group-list file, in the section the
// plug-in rewrites with that file; a proxy found has a host.
#include "fuzztree.h"

#include "plugins/protocols/curl/proxylist.h"
#include "plugins/protocols/nntp/serverlist.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

const QString NewFile = QStringLiteral("found.grp");

void checkServer(const QByteArray &section, const QString &name)
{
    NntpServerEntry before;
    const bool found = NntpServerList::find(section, name, &before);
    const QByteArray changed = NntpServerList::withFile(section, name, NewFile);
    if (!found)
        return;
    if (changed.isEmpty())
        fuzzFail("a section a server was found in could not be rewritten", section);
    NntpServerEntry after;
    if (!NntpServerList::find(changed, name, &after))
        fuzzFail("the server is not in the rewritten section", section, changed);
    if (after.name != before.name || after.address != before.address || after.port != before.port
        || after.user != before.user || after.password != before.password || after.file != NewFile)
        fuzzFail("the rewritten section gives the server otherwise", section, changed);
    if (before.port == 0)
        fuzzFail("a server came with port 0", section);
}

void checkProxies(const QByteArray &section, const QString &name)
{
    for (const QString &list : {QStringLiteral("Http"), QStringLiteral("Ftp")}) {
        for (const bool named : {false, true}) {
            CurlProxyEntry proxy;
            if (CurlProxyList::find(section, list, name, named, &proxy) && proxy.host.isEmpty())
                fuzzFail("a proxy came without a host", section);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray section(reinterpret_cast<const char *>(data), qsizetype(size));
    // The names a section gives its entries, and names it lacks.
    QStringList names{QString(), QStringLiteral("A"), QStringLiteral("b")};
    const QByteArray marker("Name=\"");
    for (qsizetype at = section.indexOf(marker); at >= 0 && names.size() < 8; at = section.indexOf(marker, at + 1)) {
        const qsizetype start = at + marker.size();
        const qsizetype end = section.indexOf('"', start);
        if (end > start)
            names << QString::fromUtf8(section.mid(start, end - start));
    }
    for (const QString &name : std::as_const(names)) {
        checkServer(section, name);
        checkProxies(section, name);
    }
    return 0;
}
