#include "core/engine/hlinks.h"

#include "contract/plugindownload.h"
#include "base/commatext.h"
#include "core/engine/harvestexport.h"
#include "base/htmlparser.h"
#include "core/engine/parserthread.h"
#include "core/engine/projectservices.h"
#include "core/engine/pweb.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThreadPool>
#include <QUrl>

#include <array>
#include <atomic>
#include <memory>

namespace {

// Bytes looked at when a content of unknown kind is sniffed for a tag.
constexpr qsizetype SniffSize = 2049;

// A Flash string names a file worth fetching when one of these occurs in it
// after its first character. ".png.jpg" is a single entry: a lone ".png" or
// ".jpg" does not qualify.
constexpr std::array<const char *, 25> FlashExtensions = {
    ".swf", ".php", ".asp", ".htm", ".txt", ".avi", ".zip", ".mp3", ".asf",
    ".tar", ".pdf", ".zip", ".gz", ".bin", ".png.jpg", ".bmp", ".tif", ".mpeg",
    ".mpg", ".js", ".vbs", ".shtml", ".xml", ".xhtml", ".mhtml",
};

// The lower-cased extension of a local file name, with its dot; empty when
// its last component has none.
QString fileExtension(const QString &fileName)
{
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot).toLower() : QString();
}

bool isHttp(const QString &url)
{
    const QString lower = url.trimmed().toLower();
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
}

const std::array<bool, 256> &urlCharacterTable()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (char c : QByteArray(Strings::UrlCharacters.data(), Strings::UrlCharacters.size()))
            t[quint8(c)] = true;
        return t;
    }();
    return table;
}

// Keeps the project alive for as long as a pass may still read it.
class AnalysisHold
{
public:
    explicit AnalysisHold(TSProject *project) : m_project(project) { m_project->HoldForAnalysis(); }
    ~AnalysisHold() { m_project->ReleaseFromAnalysis(); }
    AnalysisHold(const AnalysisHold &) = delete;
    AnalysisHold &operator=(const AnalysisHold &) = delete;

private:
    TSProject *m_project;
};

// Passes waiting for their parser (or rewriting a page) while events are
// served, each holding its page: beyond this many, a pass waits without
// serving events, so that analyses cannot pile up without end.
constexpr int MaxServingPasses = 4;
int servingPasses = 0;

// A page up to this size is parsed on the spot: that takes about a
// millisecond, less than handing it to a parser thread and back.
constexpr qsizetype InlineParseSize = 16 * 1024;

// Parser threads kept while pages keep coming, rather than one started per
// page: one per pass that may wait at a time, so no parse waits for another.
QThreadPool &parserThreads()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(MaxServingPasses);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// Counts a pass that serves events while it lives.
class ServingPass
{
public:
    ServingPass() { ++servingPasses; }
    ~ServingPass() { --servingPasses; }
    ServingPass(const ServingPass &) = delete;
    ServingPass &operator=(const ServingPass &) = delete;
};

// A stopped or completed project takes no more links, and a stop frees the
// downloads it still holds.
bool projectEnded(const TSProject *project)
{
    return project->Status == psStopped || project->Status == psCompleted;
}

} // namespace

// --- TRewriteLinks -----------------------------------------------------------

void TRewriteLinks::Append(const QString &raw, const QString &local, const QString &fileName)
{
    // The first entry of a written form is the one looked up.
    const QString key = raw.toLower();
    if (!m_rawIndex.contains(key))
        m_rawIndex.insert(key, int(m_raw.size()));
    m_raw.append(raw);
    m_local.append(local);
    m_fileName.append(fileName);
}

int TRewriteLinks::IndexOfRaw(const QString &raw) const
{
    return m_rawIndex.value(raw.toLower(), -1);
}

// --- TSHLinks ----------------------------------------------------------------

TSHLinks::TSHLinks(TSProject *project) : TSHandler(project, QStringLiteral("TSHLinks"))
{
}

TSHLinks::~TSHLinks() = default;

namespace {

// Appends text lower-cased as QString::toLower does; plain ASCII, nearly
// every host, without a copy of its own.
void appendLower(QString &out, QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            out += text.toString().toLower();
            return;
        }
    }
    for (QChar c : text)
        out += c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() | 0x20) : c;
}

} // namespace

QString TSHLinks::LinkKey(const QString &address)
{
    QString trimmed = address.trimmed();
    if (trimmed.endsWith(QLatin1Char('/')) && trimmed.count(QLatin1Char('/')) == 3)
        trimmed.chop(1);
    const qsizetype scheme = trimmed.indexOf(QLatin1String("://"));
    const bool ftp = scheme == 3 && trimmed.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive);
    const QStringView rest = QStringView(trimmed).mid(scheme >= 0 ? scheme + 3 : 0);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QStringView host = slash < 0 ? rest : rest.left(slash);
    const QStringView path = slash < 0 ? QStringView() : rest.mid(slash);
    // Paths are case-sensitive here: only the host (not a login before it)
    // is the same in any case.
    const qsizetype login = host.lastIndexOf(QLatin1Char('@')) + 1;
    QString key;
    key.reserve(rest.size());
    key += host.left(login);
    appendLower(key, host.mid(login));
    if (key.startsWith(QLatin1String("www.")))
        key.remove(0, 4);
    // An FTP path is compared decoded, so a name is one link whether it was
    // written encoded or as the server listed it.
    if (ftp)
        key += QUrl::fromPercentEncoding(path.toUtf8());
    else
        key += path;
    return key;
}

TLink TSHLinks::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return TLink{};
    const QString &address = m_addresses.at(index);
    return TLink{address, LinkKey(address)};
}

namespace {

// The part of a key's hash the index keeps, and places its slot by.
quint32 keyHash(const QString &key)
{
    return quint32(qHash(key));
}

} // namespace

int TSHLinks::find(const QString &key, quint32 hash) const
{
    if (m_index.empty())
        return -1;
    const size_t mask = m_index.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot &slot = m_index[at];
        if (slot.index < 0)
            return -1;
        if (slot.hash == hash && LinkKey(m_addresses.at(slot.index)) == key)
            return slot.index;
    }
}

void TSHLinks::place(Slot slot)
{
    const size_t mask = m_index.size() - 1;
    size_t at = slot.hash & mask;
    while (m_index[at].index >= 0)
        at = (at + 1) & mask;
    m_index[at] = slot;
}

void TSHLinks::append(const QString &address, const QString &key)
{
    const quint32 hash = keyHash(key);
    if (find(key, hash) < 0) {
        if (size_t(m_indexed + 1) * 2 > m_index.size()) {
            std::vector<Slot> old(std::max<size_t>(64, m_index.size() * 2));
            old.swap(m_index);
            for (const Slot &slot : old) {
                if (slot.index >= 0)
                    place(slot);
            }
        }
        place(Slot{hash, qint32(m_addresses.size())});
        ++m_indexed;
    }
    m_addresses.append(address);
}

bool TSHLinks::AddLink(const QString &address)
{
    const QString trimmed = address.trimmed();
    const QString key = LinkKey(trimmed);
    if (find(key, keyHash(key)) >= 0)
        return false;
    append(trimmed, key);
    return true;
}

bool TSHLinks::Contains(const QString &address) const
{
    const QString key = LinkKey(address);
    return find(key, keyHash(key)) >= 0;
}

bool TSHLinks::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return true;
    for (const XmlElement *child : element->children()) {
        const QString value = child->attribute(QStringLiteral("Value"));
        append(value, LinkKey(value));
    }
    return true;
}

void TSHLinks::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("Links"));
    for (const QString &address : m_addresses)
        element->addChild(QStringLiteral("Link"))->setAttribute(QStringLiteral("Value"), address);
}

void TSHLinks::WriteXml(XmlWriter &writer) const
{
    writer.startElement(XmlElement(QStringLiteral("Links")));
    XmlElement item(QStringLiteral("Link"));
    for (const QString &address : m_addresses) {
        item.setAttribute(QStringLiteral("Value"), address);
        writer.writeElement(item);
    }
    writer.endElement();
}

bool TSHLinks::Export(const QString &fileName, QString *error) const
{
    QList<HarvestRow> rows;
    rows.reserve(m_addresses.size());
    for (const QString &address : m_addresses)
        rows.append({address, QString()});
    return HarvestExport::write(fileName, HarvestExport::Links, rows, error);
}

// --- Reading content ---------------------------------------------------------

int TSHLinks::ChooseMode(const TPluginDownload *download, const QByteArray &content)
{
    if (!download || !isHttp(download->Url))
        return ModeNone;
    const QString ext = fileExtension(download->FileName.toString());
    if (TSucker::ExtensionInList(ext, Strings::PageExtensions))
        return ModeHtml;
    if (TSucker::ExtensionInList(ext, Strings::SwfExtensions))
        return ModeFlash;
    if (TSucker::ExtensionInList(ext, Strings::StyleExtensions))
        return ModeStyle;
    if (TSucker::ExtensionInList(ext, Strings::ScriptExtensions))
        return ModeScript;
    const qsizetype end = qMin(content.size(), SniffSize);
    for (qsizetype i = 0; i < end; ++i) {
        const char c = content.at(i);
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        return c == '<' ? ModeHtml : ModeNone;
    }
    return ModeNone;
}

QStringList TSHLinks::ScanFlash(const QByteArray &content)
{
    const std::array<bool, 256> &allowed = urlCharacterTable();
    QStringList results;
    QSet<QString> seen;  // lower-cased results
    QByteArray candidate;
    for (char byte : content) {
        if (allowed[quint8(byte)]) {
            candidate.append(byte);
            continue;
        }
        if (byte != '\0' || candidate.isEmpty()) {
            candidate.clear();
            continue;
        }
        const QString text = QString::fromLatin1(candidate);
        candidate.clear();
        if (text.contains(QLatin1Char(':')) && !text.contains(QLatin1String("http://")))
            continue;
        const QString lower = text.toLower();
        bool named = false;
        for (const char *ext : FlashExtensions)
            named = named || lower.indexOf(QLatin1String(ext), 1) >= 1;
        if (named && !seen.contains(lower)) {
            seen.insert(lower);
            results.append(text);
        }
    }
    return results;
}

QStringList TSHLinks::parseWaiting(int mode, const QByteArray &content)
{
    if (!QCoreApplication::instance() || servingPasses >= MaxServingPasses || content.size() <= InlineParseSize)
        return TParserThread::Parse(mode, content);
    const ServingPass serving;
    // A parse shared with the parser thread, which may still be posting its
    // wake-up when this pass has already read the result and gone.
    struct Parse
    {
        QStringList links;
        std::atomic<bool> done{false};
    };
    const auto parse = std::make_shared<Parse>();
    parserThreads().start([parse, mode, content] {
        parse->links = TParserThread::Parse(mode, content);
        parse->done.store(true, std::memory_order_release);
        // Wakes the wait below even when nothing else happens.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    while (!parse->done.load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return parse->links;
}

void TSHLinks::ConfirmLinks(QStringList &links, const TPluginDownload *page) const
{
    if (links.isEmpty())
        return;
    // The rows show where each link leads, and so the name its file gets,
    // rather than the link as the page writes it.
    const QString pageUrl = page ? page->Url : QString();
    QStringList addresses;
    addresses.reserve(links.size());
    for (const QString &link : std::as_const(links))
        addresses.append(page ? TPWeb::LinkAddress(pageUrl, link) : link);
    QStringList rows{pageUrl};
    for (const QString &address : std::as_const(addresses)) {
        if (!address.isEmpty())
            rows.append(address);
    }
    QStringList ticked;
    if (!ProjectServices().confirmUrls(QLatin1Char('$') + CommaText::join(rows), Project ? Project->Name : QString(),
                                       &ticked)) {
        links.clear();
        return;
    }
    const QSet<QString> keep(ticked.cbegin(), ticked.cend());
    QStringList kept;
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (!addresses.at(i).isEmpty() && keep.contains(addresses.at(i)))
            kept.append(links.at(i));
    }
    links = kept;
}

void TSHLinks::Process()
{
    auto *web = qobject_cast<TPWeb *>(Project);
    if (!Content || !web)
        return;

    // What this pass works on. A pass started while this one waits sets the
    // handler's download, content and mode anew; this one puts its own back
    // whenever it resumes.
    TPluginDownload *const download = Download;
    const QByteArray content = Content->data();
    const int mode = ChooseMode(download, content);
    Mode = mode;
    const auto resume = [this, download, mode] {
        Download = download;
        Mode = mode;
    };

    QStringList links;
    if (mode == ModeFlash)
        links = ScanFlash(content);
    else if (mode != ModeNone) {
        const AnalysisHold hold(web);
        links = parseWaiting(mode, content);
        resume();
        if (projectEnded(web))
            return;
    }
    if (links.isEmpty())
        return;

    if (web->Confirm) {
        const AnalysisHold hold(web);
        ConfirmLinks(links, download);
        resume();
        if (projectEnded(web))
            return;
    }
    for (const QString &link : std::as_const(links))
        web->AddLink(this, download, false, link);
}

// --- Rewriting saved pages ---------------------------------------------------

QString TSHLinks::LocalReference(const QString &localFile, const QString &target)
{
    const QString relative = TSUtils::RelativePath(localFile, target);
    // A browser reads a first folder or name with a colon ("javascript:x/a")
    // as the scheme of an address of its own.
    const qsizetype colon = relative.indexOf(QLatin1Char(':'));
    if (colon >= 0 && !relative.left(colon).contains(QLatin1Char('/')))
        return QStringLiteral("./") + relative;
    return relative;
}

void TSHLinks::RewriteLinks(QBuffer &content, const QString &localFile, TPluginDownload *page,
                            const TRewriteLinks &links)
{
    if (!page || localFile.isEmpty() || !QFileInfo::exists(localFile))
        return;

    // The relative local address of every entry, by index.
    QStringList local;
    local.reserve(links.Count());
    for (int i = 0; i < links.Count(); ++i) {
        const QString entry = links.Local(i);
        const qsizetype hash = entry.indexOf(QLatin1Char('#'));
        const QString address = hash >= 0 ? entry.left(hash) : entry;
        const QString fragment = hash >= 0 ? entry.mid(hash) : QString();
        // Asking the download walks the folders on disk again: the name
        // found when the link was taken is used where there is one.
        const QString fileName = links.FileName(i);
        local.append(LocalReference(localFile, fileName.isEmpty() ? page->GetLocalName(address) : fileName) + fragment);
    }

    // The page is read as tokens, each ending at a quote, ">", "=" or a
    // blank; a token that ends a value and is written as one of the links
    // is replaced. Everything else stays as it is, so the result is the
    // page with those values put in, copied in pieces between them.
    const QByteArray input = content.data();
    QByteArray output;
    qsizetype copied = 0;      // input before this is in output
    qsizetype token = 0;       // where the current token starts
    char state = ' ';
    const auto replaceValue = [&](qsizetype end) {
        // Decoded as the parser decoded the links it found.
        const int index = links.IndexOfRaw(
            THtmlLinkCollector::DecodeLink(QByteArray::fromRawData(input.constData() + token, end - token)));
        if (index < 0)
            return;
        if (output.isEmpty())
            output.reserve(input.size() + input.size() / 8);
        output.append(input.constData() + copied, token - copied);
        output += local.at(index).toUtf8();
        copied = end;
    };
    // Whether the token up to and with the "=" at i ends in "URL=", in any case.
    const auto endsInUrl = [&](qsizetype i) {
        if (i - token < 3)
            return false;
        const char *at = input.constData() + i - 3;
        return (at[0] | 0x20) == 'u' && (at[1] | 0x20) == 'r' && (at[2] | 0x20) == 'l';
    };

    // Events are served now and then, so a long page does not freeze the
    // program; the project stays held meanwhile.
    std::unique_ptr<AnalysisHold> hold;
    if (Project)
        hold = std::make_unique<AnalysisHold>(Project);
    constexpr qsizetype BlockSize = 255;
    for (qsizetype block = 0; block < input.size(); block += BlockSize) {
        if (QRandomGenerator::global()->bounded(50) == 10 && QCoreApplication::instance()
            && servingPasses < MaxServingPasses) {
            const ServingPass serving;
            QCoreApplication::processEvents();
        }
        const qsizetype end = qMin(input.size(), block + BlockSize);
        for (qsizetype i = block; i < end; ++i) {
            const char c = input.at(i);
            if (c == '\'' || c == '"' || c == '>') {
                if (i == token) {
                    state = c;
                } else if ((c == state && state != '>') || state == '=') {
                    replaceValue(i);
                    state = ' ';
                } else {
                    state = c;
                }
                token = i + 1;
            } else if (c == '=') {
                // An "=" inside a value stays in it, except the one of a
                // refresh's "URL=", whose page follows.
                const bool inValue = state == '\'' || state == '"' || state == '=';
                if (inValue && !endsInUrl(i))
                    continue;
                token = i + 1;
                state = '=';
            } else if (c == ' ' && i > token && state == '=') {
                replaceValue(i);
                token = i + 1;
                state = ' ';
            }
        }
    }
    if (copied == 0) {
        content.seek(0);
        return;
    }
    output.append(input.constData() + copied, input.size() - copied);
    content.buffer() = output;
    content.seek(0);
}
