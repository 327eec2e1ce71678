/*
 * Extracts link candidates from a page held as bytes. THtmlParser keeps up to MaxParseSize bytes
 * and, depending on Mode, either runs HtmlReader over them or hands them straight to the
 * collector's script or style scanner. HtmlReader walks the bytes once: it cuts out each tag's
 * text, normalises it and lets THtmlElemTag::Parse split it into a lower-case name, event
 * attributes and other attributes. collectTagLinks then passes the address-bearing attributes to
 * THtmlLinkCollector, and script bodies, style bodies and event values go to the collector's
 * scanners. Every candidate ends in AddFoundLink, which trims, decodes and de-duplicates it before
 * appending it to the caller's list.
 */
#include "base/htmlparser.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

// Tags that never hold children, however the page is written.
const char *const EmptyTags[] = {"meta", "img", "br", "link", "input", "option", "hr", "frame", "tab",
                                 "spot", "wbr", "spacer", "textflow", "dd", "p", "li", "area"};

// Beyond this depth tags get no children, so nesting stays bounded.
constexpr int MaxDepth = 100;

// The cast makes bytes from 0x80 up count as text, not blanks; every control byte and the space
// count as blanks.
inline bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

inline bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// ASCII only: other bytes pass unchanged, so a lowered copy keeps the length and byte positions of
// the original, which ScanStyleText and the meta refresh case rely on.
inline char lowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

QByteArray lower(const QByteArray &s)
{
    QByteArray r(s);
    for (char &c : r)
        c = lowerChar(c);
    return r;
}

// Exact comparison: callers pass names already lower-cased by Parse, and a closing name such as /p
// is not found.
bool isEmptyTag(const QByteArray &name)
{
    for (const char *t : EmptyTags)
        if (name == t)
            return true;
    return false;
}

// Only the page bytes are lowered, so word must be given in lower case; the result is false when
// fewer than its length remain before end.
bool startsWithNoCase(const char *p, const char *end, const char *word)
{
    const size_t len = std::strlen(word);
    if (size_t(end - p) < len)
        return false;
    for (size_t i = 0; i < len; ++i)
        if (lowerChar(p[i]) != word[i])
            return false;
    return true;
}

// Tabs and line breaks become blanks; outside quoted parts the blanks around
// "=" go, so that attributes split cleanly at blanks afterwards.
QByteArray normaliseTagText(const char *raw, qsizetype size)
{
    // The output is never longer than the input, since bytes are only kept, replaced or dropped,
    // so a buffer of the input's size is enough; it is cut to the written length at the end.
    QByteArray result(size, Qt::Uninitialized);
    char *out = result.data();
    char *const first = out;
    char quote = 0;
    bool skipBlanks = false;
    for (const char *p = raw, *end = raw + size; p < end; ++p) {
        char c = *p;
        // Converted before the quote test, so tabs and line breaks inside quoted values also
        // become blanks.
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        if (quote) {
            if (c == quote)
                quote = 0;
            *out++ = c;
            continue;
        }
        if (skipBlanks) {
            if (c == ' ')
                continue;
            skipBlanks = false;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == '=') {
            // Drops the blanks already written before "=", then skips those after it: a href = "x
            // y" becomes a href="x y", while the blank inside the quotes stays.
            while (out > first && out[-1] == ' ')
                --out;
            skipBlanks = true;
        }
        *out++ = c;
    }
    result.truncate(out - first);
    return result;
}

// Which attributes count as links depends on the tag name. For every tag, background, src and the
// values of its on... attributes are looked at as well. A missing attribute yields an empty value,
// which AddFoundLink ignores.
void collectTagLinks(const THtmlElemTag &tag, THtmlLinkCollector &collector)
{
    const QByteArray &name = tag.Name;
    const THtmlElemProperties &p = tag.Properties;
    if (name == "a" || name == "area") {
        collector.AddFoundLink(p.Value("href"));
    } else if (name == "option" || name == "param") {
        // These values are kept only when CheckScriptString judges them address-like.
        collector.CheckScriptString(p.Value("value"));
    } else if (name == "form") {
        collector.AddFoundLink(p.Value("action"));
    } else if (name == "applet") {
        const QByteArray archive = p.Value("archive");
        if (!archive.isEmpty()) {
            collector.AddFoundLink(archive);
        } else {
            QByteArray code = p.Value("code");
            // A code value without a dot gets the class suffix: Main becomes Main.class, while
            // pkg.Main stays as it is.
            if (!code.isEmpty() && !code.contains('.'))
                code += ".class";
            collector.AddFoundLink(code);
        }
    } else if (name == "meta") {
        if (lower(p.Value("http-equiv")) == "refresh") {
            const QByteArray content = p.Value("content");
            // Searched in a lowered copy but cut from the original, so the address keeps its case:
            // content 5; URL=page.htm finds url= at 3 and yields page.htm.
            const qsizetype at = lower(content).indexOf("url=");
            if (at >= 0)
                collector.AddFoundLink(content.mid(at + 4));
        }
    } else if (name == "link") {
        QByteArray href = p.Value("href");
        if (lower(p.Value("type")) == "text/css" && !href.contains('.'))
            href += ".css";
        collector.AddFoundLink(href);
    }

    collector.AddFoundLink(p.Value("background"));
    collector.AddFoundLink(p.Value("src"));
    // Event attributes are scanned as script, so only quoted strings inside them, such as
    // go('a.htm'), can yield links.
    for (int i = 0; i < tag.Events.Count(); ++i)
        collector.ScanScriptText(tag.Events.Item(i).Value);
}

// Reads a page in document order: each tag's links go to the collector as
// the tag is read, then what the tag holds. Text counts only inside a script
// or a style element; a tag holds what follows it up to its closing tag,
// except the tags that never hold anything.
class HtmlReader
{
public:
    // Keeps a pointer into data's buffer, so data must stay alive and unchanged while the reader
    // is used.
    HtmlReader(const QByteArray &data, THtmlLinkCollector &collector)
        : m_data(data.constData()), m_size(data.size()), m_collector(collector)
    {
    }

    // Reads text and tags from pos; stops at the end, or after the closing
    // tag of owner when there is one (the tag whose content this is).
    // Returns the new position.
    qsizetype readRun(qsizetype pos, int depth, const QByteArray *owner)
    {
        qsizetype runStart = pos;
        while (pos < m_size) {
            // Jumps straight to the next '<'; text between tags is looked at only through runStart
            // once a tag is reached.
            const char *hit = static_cast<const char *>(std::memchr(m_data + pos, '<', size_t(m_size - pos)));
            if (!hit)
                break;
            pos = hit - m_data;
            // A '<' as the last byte cannot start a tag, so reading ends.
            if (pos + 1 >= m_size)
                break;
            const char next = m_data[pos + 1];
            if (next == '!') {
                // A comment is skipped whole, so markup inside it yields nothing.
                if (startsWithNoCase(m_data + pos, m_data + m_size, "<!--")) {
                    const qsizetype close = indexOf("-->", pos + 4);
                    pos = close < 0 ? m_size : close + 3;
                } else {
                    // Other <! constructs, such as a document type, are not tags: only the '<' is
                    // passed over and the rest is read as text.
                    ++pos;
                }
                continue;
            }
            // A '<' followed by a blank or a digit, as in a < b or <3, is text, not a tag.
            if (isBlank(next) || (next >= '0' && next <= '9')) {
                ++pos;
                continue;
            }
            // The text since the previous tag belongs to owner; at the top level there is no owner
            // and the text is ignored.
            if (owner)
                text(*owner, runStart, pos);
            THtmlElemTag tag;
            pos = readTag(tag, pos, depth);
            runStart = pos;
            // Only the closing tag of exactly this element ends the run, so owner div is ended by
            // /div. Other closing tags are read as tags of their own and reading goes on.
            if (owner && tag.Name.size() == owner->size() + 1 && tag.Name.startsWith('/') && tag.Name.endsWith(*owner))
                return pos;
        }
        // Text after the last tag is dropped.
        return m_size;
    }

private:
    // Finds the tag's end, parses the tag and reports its links. It then reads the tag's content,
    // unless the tag is a closing tag, one of EmptyTags, too deep or at the end of the data, and
    // returns the position after the tag and its content.
    qsizetype readTag(THtmlElemTag &tag, qsizetype pos, int depth)
    {
        const qsizetype start = pos;
        char quote = 0;
        qsizetype i = pos + 1;
        bool closed = false;
        // A '>' inside a quoted value normally does not end the tag: in title="a>b" the '>'
        // follows the letter a and is kept.
        for (; i < m_size; ++i) {
            const char c = m_data[i];
            if (!quote) {
                if (isQuote(c))
                    quote = c;
                else if (c == '>') {
                    closed = true;
                    break;
                }
            } else if (c == quote) {
                quote = 0;
            } else if (c == '>' && !isAlnum(m_data[i - 1])) {
                // An unclosed quoted value ends at a ">" that follows punctuation.
                closed = true;
                break;
            }
        }
        // Without a closing '>' the tag runs to the end of the data.
        const qsizetype end = closed ? i + 1 : m_size;
        tag.Parse(normaliseTagText(m_data + start, end - start));
        collectTagLinks(tag, m_collector);
        pos = end;

        // A script body is not read as markup, so tags written inside it are not seen as elements.
        if (tag.Name == "script")
            return readScriptBody(pos);
        // At MaxDepth the recursion between readRun and readTag stops. Deeper tags are still read
        // and report their links, but their content is read by the enclosing run.
        if (tag.Name.startsWith('/') || isEmptyTag(tag.Name) || depth >= MaxDepth || pos >= m_size)
            return pos;
        return readRun(pos, depth + 1, &tag.Name);
    }

    // The text between two tags, inside the element owner.
    void text(const QByteArray &owner, qsizetype from, qsizetype to)
    {
        // Only script and style content is passed on; the text is trimmed and empty runs are
        // skipped.
        const bool script = owner == "script";
        if (!script && owner != "style")
            return;
        const QByteArray raw = QByteArray::fromRawData(m_data + from, to - from);
        const QByteArray run = raw.trimmed();
        if (run.isEmpty())
            return;
        if (script)
            m_collector.ScanScriptText(run);
        else
            m_collector.ScanStyleText(run);
    }

    // Finds needle from the position from onward by jumping to each occurrence of its first byte
    // and comparing the rest; returns the absolute position or -1.
    qsizetype indexOf(const char *needle, qsizetype from) const
    {
        const size_t len = std::strlen(needle);
        const char *p = m_data + from;
        const char *end = m_data + m_size;
        while (size_t(end - p) >= len) {
            const char *hit = static_cast<const char *>(std::memchr(p, needle[0], size_t(end - p)));
            if (!hit || size_t(end - hit) < len)
                return -1;
            if (std::memcmp(hit, needle, len) == 0)
                return hit - m_data;
            p = hit + 1;
        }
        return -1;
    }

    // A script's body is raw text up to its closing tag.
    qsizetype readScriptBody(qsizetype pos)
    {
        // The owner name handed to text(), so the body goes to ScanScriptText.
        static const QByteArray script = QByteArrayLiteral("script");
        qsizetype i = pos;
        while (i < m_size) {
            const qsizetype lt = indexOf("</", i);
            if (lt < 0)
                break;
            const char *p = m_data + lt + 2;
            const char *end = m_data + m_size;
            // The closing tag matches in any case and may have blanks before its '>', so </SCRIPT
            // > ends the body. </scripts> or </script x> do not, and the search goes on past that
            // '<'.
            if (startsWithNoCase(p, end, "script")) {
                p += 6;
                while (p < end && *p == ' ')
                    ++p;
                if (p < end && *p == '>') {
                    text(script, pos, lt);
                    THtmlElemTag close;
                    // The closing tag is read like any other tag; its name starts with '/', so
                    // readTag returns right after it.
                    return readTag(close, lt, 0);
                }
            }
            i = lt + 1;
        }
        // An unterminated script is dropped.
        return m_size;
    }

    const char *m_data;
    qsizetype m_size;
    THtmlLinkCollector &m_collector;
};

} // namespace

// Returns the first match, so a repeated attribute yields its first value. A name that is not
// found gives an empty array, the same as an attribute written without a value.
QByteArray THtmlElemProperties::Value(QByteArrayView name) const
{
    // Every tag is asked for several names, nearly always in lower case
    // already: no copy is made for those.
    QByteArray lowered;
    if (std::any_of(name.cbegin(), name.cend(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        lowered = lower(name.toByteArray());
        // lowered lives to the end of the function, so the view stays valid during the search.
        name = lowered;
    }
    for (const THtmlElemProperty &p : m_items)
        if (p.Name == name)
            return p.Value;
    return QByteArray();
}

// Works on pointers into the tag text: a page has many attributes, and
// copying each piece on the way costs more than the parse itself.
void THtmlElemTag::addProperty(const char *begin, const char *end)
{
    // Trims blanks at both ends; a piece made only of blanks, as between two blanks in a row, adds
    // nothing.
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (begin == end)
        return;
    // The first '=' splits name from value, so later '=' signs stay in the value: href=a?b=c gives
    // href and a?b=c.
    const char *eq = static_cast<const char *>(std::memchr(begin, '=', size_t(end - begin)));
    const char *nameEnd = eq ? eq : end;
    while (nameEnd > begin && isBlank(nameEnd[-1]))
        --nameEnd;
    QByteArray name(begin, nameEnd - begin);
    for (char &c : name)
        c = lowerChar(c);
    if (!eq) {
        Properties.Add(name, QByteArray());
        return;
    }
    const char *valueBegin = eq + 1;
    const char *valueEnd = end;
    // Only one leading quote is removed, and a trailing one only when it is the same character:
    // "a.htm" gives a.htm, while "a.htm' gives a.htm'.
    if (valueBegin < valueEnd && isQuote(*valueBegin)) {
        // An unclosed quote keeps the value's last character.
        const char quote = *valueBegin++;
        if (valueEnd > valueBegin && valueEnd[-1] == quote)
            --valueEnd;
    }
    QByteArray value(valueBegin, valueEnd - valueBegin);
    // Names are lowered before this test, so onClick and onclick both go to Events.
    if (name.startsWith("on"))
        Events.Add(name, value);
    else
        Properties.Add(name, value);
}

// The name ends at the first blank after the opening '<', or at the first '>' when there is none:
// <a href=x> gives a, <br> gives br and </div> gives /div. Text with neither, such as an unclosed
// <div at the end of a page, gets an empty name and no attributes.
void THtmlElemTag::Parse(const QByteArray &tagText)
{
    const char *text = tagText.constData();
    const char *end = text + tagText.size();
    const char *cut = tagText.size() > 1 ? static_cast<const char *>(std::memchr(text + 1, ' ', size_t(end - text - 1))) : nullptr;
    if (!cut && tagText.size() > 1)
        cut = static_cast<const char *>(std::memchr(text + 1, '>', size_t(end - text - 1)));
    if (!cut) {
        Name.clear();
        return;
    }
    const char *nameBegin = text + 1;
    const char *nameEnd = cut;
    while (nameBegin < nameEnd && isBlank(*nameBegin))
        ++nameBegin;
    while (nameEnd > nameBegin && isBlank(nameEnd[-1]))
        --nameEnd;
    Name = QByteArray(nameBegin, nameEnd - nameBegin);
    for (char &c : Name)
        c = lowerChar(c);

    const char *rest = cut + 1;
    const char *restEnd = end;
    while (rest < restEnd && isBlank(*rest))
        ++rest;
    while (restEnd > rest && isBlank(restEnd[-1]))
        --restEnd;
    if (restEnd > rest && restEnd[-1] == '>')
        --restEnd;

    char quote = 0;
    const char *start = rest;
    // Splits at blanks outside quotes. This works because normaliseTagText already removed the
    // blanks around '=', and title="a b" stays one piece.
    for (const char *p = rest; p < restEnd; ++p) {
        const char c = *p;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == ' ' || c == '>') {
            addProperty(start, p);
            start = p + 1;
        }
    }
    addProperty(start, restEnd);
}

// Entries already in list are counted as known, so they are not appended again.
THtmlLinkCollector::THtmlLinkCollector(QStringList &list)
    : m_list(list)
{
    for (const QString &entry : list)
        m_known.insert(entry.toLower());
}

// Most pages are UTF-8; the rest are read as Latin-1.
QString THtmlLinkCollector::DecodeLink(const QByteArray &bytes)
{
    // Stateless: each call decodes its bytes on their own, with nothing carried over from an
    // earlier link.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

void THtmlLinkCollector::AddFoundLink(const QByteArray &candidate)
{
    if (candidate.isEmpty())
        return;
    if (lower(candidate).contains("javascript:")) {
        ScanScriptText(candidate);
        return;
    }
    QByteArray s = candidate;
    // Escaped quotes are removed together with their backslash before lone backslashes go, so they
    // cannot cut the link at the next step.
    s.replace("\\'", "");
    s.replace("\\\"", "");
    s.replace("\\", "");
    // Each cut works on the already cut text, so the link ends at the earliest of these bytes:
    // page.htm" target gives page.htm.
    for (char stop : {'>', ' ', '"', '\''}) {
        const qsizetype at = s.indexOf(stop);
        if (at >= 0)
            s.truncate(at);
    }
    s = s.trimmed();
    if (s.isEmpty())
        return;
    const QString link = DecodeLink(s);
    // The list keeps the first spelling seen; later candidates that differ only in letter case are
    // dropped.
    const QString key = link.toLower();
    if (m_known.contains(key))
        return;
    m_known.insert(key);
    m_list.append(link);
}

// Only quoted strings are looked at; text outside quotes and a string left open at the end yield
// nothing.
void THtmlLinkCollector::ScanScriptText(const QByteArray &text)
{
    char quote = 0;
    QByteArray inner;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (!quote) {
            if (isQuote(c)) {
                quote = c;
                inner.clear();
            }
        } else if (c == '\\' && i + 1 < size) {
            // A backslash escapes the next character, quotes included.
            inner.append(text[++i]);
        } else if (c == quote) {
            quote = 0;
            // A string that holds quotes is a script fragment itself
            // (document.write('<a href="x">')).
            if (inner.contains('"') || inner.contains('\''))
                ScanScriptText(inner);
            else
                CheckScriptString(inner);
        } else {
            inner.append(c);
        }
    }
}

// Keeps a string only when it looks like an address and, once lowered, holds only letters, digits
// and the punctuation in Allowed: a/b.js passes, while a string with a blank or a percent sign
// does not.
void THtmlLinkCollector::CheckScriptString(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    const QByteArray l = lower(text);
    if (l.startsWith("mozilla"))
        return;
    const qsizetype n = l.size();
    // Address-like means a slash at either end, a dot third or fourth from the end (a.js, a.htm),
    // or an http, https or ftp prefix; n > 3 keeps both indexes inside the string.
    const bool looksLikeAddress = l.startsWith('/') || l.endsWith('/')
        || (n > 3 && (l[n - 3] == '.' || l[n - 4] == '.'))
        || l.startsWith("http://") || l.startsWith("https://") || l.startsWith("ftp://");
    if (!looksLikeAddress)
        return;
    static const char Allowed[] = "abcdefghijklmnopqrstuvwxyz0123456789:/-_&;=#~+.;?";
    for (char c : l)
        if (c == '\0' || !std::strchr(Allowed, c))
            return;
    if (l.contains("..."))
        return;
    // The original text is added, not the lowered one, so the link keeps its case.
    AddFoundLink(text);
}

// Positions are found in a lowered copy and applied to the original, which has the same length
// because lowerChar maps byte for byte.
void THtmlLinkCollector::ScanStyleText(const QByteArray &text)
{
    const QByteArray l = lower(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = l.indexOf("url(", from);
        if (at < 0)
            break;
        from = at + 4;
        const qsizetype close = text.indexOf(')', from);
        // url('a.png') gives a.png once the quotes are removed; a url( without a closing
        // parenthesis gives an empty part, which AddFoundLink ignores.
        QByteArray part = close < 0 ? QByteArray() : text.mid(from, close - from);
        part.replace('\'', "");
        part.replace('"', "");
        AddFoundLink(part);
    }
    from = 0;
    while (true) {
        const qsizetype at = l.indexOf("@import ", from);
        if (at < 0)
            break;
        from = at + 8;
        const qsizetype semicolon = text.indexOf(';', from);
        // @import 'x.css'; gives x.css: single quotes become double, and the text between the
        // first two is taken, or everything after an unmatched one.
        QByteArray part = semicolon < 0 ? QByteArray() : text.mid(from, semicolon - from);
        part.replace('\'', '"');
        const qsizetype q1 = part.indexOf('"');
        if (q1 >= 0) {
            const qsizetype q2 = part.indexOf('"', q1 + 1);
            part = q2 < 0 ? part.mid(q1 + 1) : part.mid(q1 + 1, q2 - q1 - 1);
        }
        AddFoundLink(part);
    }
}

void THtmlParser::LoadFromData(const QByteArray &data)
{
    m_data = data.size() > MaxParseSize ? data.left(MaxParseSize) : data;
}

void THtmlParser::LoadFromStream(QIODevice &stream)
{
    // Room is taken for what a file holds, not for the largest page: most
    // files are small.
    qint64 wanted = MaxParseSize;
    // For a sequential device the remaining size is unknown, so up to MaxParseSize bytes are asked
    // for.
    if (!stream.isSequential())
        wanted = std::clamp<qint64>(stream.size() - stream.pos(), 0, MaxParseSize);
    LoadFromData(stream.read(wanted));
}

bool THtmlParser::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_data.clear();
        return false;
    }
    // Once the file is open the result is true, whatever the read returns.
    LoadFromStream(file);
    return true;
}

void THtmlParser::GetLinks(QStringList &list, bool keepMailto) const
{
    THtmlLinkCollector collector(list);
    switch (Mode) {
    case 0:
        // There is no owner at the top level: text outside script and style elements is ignored
        // and the run ends at the end of the data.
        HtmlReader(m_data, collector).readRun(0, 0, nullptr);
        break;
    case 1:
        collector.ScanScriptText(m_data);
        break;
    case 2:
        collector.ScanStyleText(m_data);
        break;
    default:
        break;
    }
    if (keepMailto)
        return;
    // Runs backwards, so removing an entry does not move the ones still to be checked; entries
    // that were in list before the call are removed too.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            list.removeAt(i);
}
