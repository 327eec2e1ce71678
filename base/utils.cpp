#include "base/utils.h"

#include "base/filesafety.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <algorithm>
#include <iterator>

#ifndef SIVANO_VERSION
#define SIVANO_VERSION "0.0.0.0"
#endif

namespace TSUtils {

namespace {

// The two runs of 16 characters that carry the low and the high half of each
// scrambled byte.
constexpr char ScrambleLowRun = 'A';
constexpr char ScrambleHighRun = 'a';

// A file system entry holds at most this many bytes of name.
constexpr int MaxNameBytes = 255;
// An extension longer than this is not worth keeping when a name is cut.
constexpr int MaxKeptSuffix = 16;

// How long a desktop cache tool may take before it is given up.
constexpr int ToolTimeoutMs = 10000;

// Keeps what precedes the first occurrence of c.
void cutBefore(QString &text, QChar c)
{
    const qsizetype i = text.indexOf(c);
    if (i >= 0)
        text.truncate(i);
}

// Index of the slash that starts the path of an address with a scheme
// ("http://host/..."), or -1 when the text has no "://" or no path.
qsizetype hostRootSlash(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return -1;
    return url.indexOf(QLatin1Char('/'), scheme + 3);
}

// Stored texts are UTF-8; older ones may hold single-byte text, which is
// kept byte for byte rather than turned into replacement characters.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// The longest start of text whose UTF-8 form fits in maxBytes, never
// splitting a character.
QString leftUtf8(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        int width = 3;
        qsizetype step = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            width = 4;
            step = 2;
        } else if (c < 0x80) {
            width = 1;
        } else if (c < 0x800) {
            width = 2;
        }
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += step;
    }
    return text.left(i);
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// "/../" climbs one segment, but never above the host root of an address.
void resolveParentSegments(QString &url)
{
    const bool hasScheme = url.contains(QLatin1String("://"));
    const qsizetype root = hostRootSlash(url);
    const qsizetype floor = hasScheme ? root : 0;
    qsizetype from = 0;
    qsizetype at;
    while ((at = url.indexOf(QLatin1String("/../"), from)) >= 0) {
        if (hasScheme && (root < 0 || at < root)) {
            from = at + 1;
            continue;
        }
        const qsizetype previous = at > 0 ? url.lastIndexOf(QLatin1Char('/'), at - 1) : -1;
        if (previous >= floor) {
            url.remove(previous, at + 3 - previous);
            from = previous;
        } else {
            url.remove(at, 3);
            from = at;
        }
    }
}

// Base brought to the folder its last segment lies in.
void toFolderAddress(QString &base)
{
    if (base.isEmpty() || base.endsWith(QLatin1Char('/')))
        return;
    cutBefore(base, QLatin1Char('?'));
    cutBefore(base, QLatin1Char(';'));
    cutBefore(base, QLatin1Char('&'));
    // 1-based position of the last "/", 0 when there is none.
    const qsizetype last = base.lastIndexOf(QLatin1Char('/')) + 1;
    if (last == base.size())
        return;
    // A bare host: the last "/" belongs to "http://" or "https://".
    const qsizetype scheme = base.indexOf(QLatin1String("://"));
    const qsizetype bareHostLimit = qMax<qsizetype>(7, scheme >= 0 ? scheme + 3 : 0);
    if (last <= bareHostLimit) {
        base += QLatin1Char('/');
        return;
    }
    const QStringView segment = QStringView(base).mid(last - 1);
    for (QChar c : segment) {
        if (c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char('?')) {
            base.truncate(last);
            return;
        }
    }
    base += QLatin1Char('/');
}

// Base loses its last folder; the host root is never left.
void climbOneFolder(QString &base)
{
    if (base.size() < 2)
        return;
    const qsizetype found = base.lastIndexOf(QLatin1Char('/'), base.size() - 2);
    if (found < 0)
        return;
    const qsizetype root = hostRootSlash(base);
    // Without a scheme the first ten characters are taken as the host part.
    const bool allowed = base.contains(QLatin1String("://")) ? (root >= 0 && found >= root) : found + 1 > 10;
    if (allowed)
        base.truncate(found + 1);
}

// Runs one scan for multi-part markers; see ParseMultipartSubject.
void parseMarkers(QString &subject, qint32 &part, qint32 &count)
{
    part = 0;
    count = 0;
    qsizetype i = 0;
    while (i < subject.size()) {
        if (subject.at(i) != QLatin1Char('(')) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < subject.size() && (subject.at(end).isDigit() || subject.at(end) == QLatin1Char('/')))
            ++end;
        if (end < subject.size() && subject.at(end) != QLatin1Char(')')) {
            ++i;
            continue;
        }
        const QString run = subject.mid(i + 1, end - i - 1);
        const qsizetype slash = run.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            ++i;
            continue;
        }
        bool ok = false;
        const qint32 newPart = run.left(slash).toInt(&ok);
        if (!ok) {
            ++i;
            continue;
        }
        part = newPart;
        const qint32 newCount = run.mid(slash + 1).toInt(&ok);
        if (!ok) {
            ++i;
            continue;
        }
        count = newCount;
        subject = subject.left(i) + (end < subject.size() ? subject.mid(end + 1) : QString());
        // The character that followed ")" now stands at i and is skipped.
        i += 1;
    }
}

// Quotes one argument of a .desktop file's Exec key and escapes it for the
// file's string syntax.
QString desktopExecArgument(const QString &argument)
{
    QString quoted;
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The string syntax of the file escapes each backslash once more.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return quoted;
}

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// Writes content unless the file already holds it; true when written.
bool writeWhenChanged(const QString &fileName, const QByteArray &content)
{
    QFile current(fileName);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return false;
    current.close();
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

// Runs a desktop tool with an argument list; a missing or hung tool is
// ignored.
void runTool(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

} // namespace

QString UrlReconstruct(const QString &base, const QString &link)
{
    QString folder = base;
    QString rest = link;
    if (!rest.isEmpty() && rest.endsWith(QLatin1Char('.')))
        rest += QLatin1Char('/');
    toFolderAddress(folder);

    for (;;) {
        if (rest.startsWith(QLatin1String("./"))) {
            rest.remove(0, 2);
        } else if (rest.startsWith(QLatin1String("../"))) {
            rest.remove(0, 3);
            climbOneFolder(folder);
        } else {
            break;
        }
    }

    QString result;
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (rest.startsWith(QLatin1String("//"))) {
        // A scheme-relative link names another host under the page's scheme.
        const qsizetype scheme = folder.indexOf(QLatin1String("://"));
        result = (scheme > 0 ? folder.left(scheme + 1) : QStringLiteral("http:")) + rest;
    } else if (rest.startsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
        qsizetype third = -1;
        for (int n = 0; n < 3; ++n) {
            third = folder.indexOf(QLatin1Char('/'), third + 1);
            if (third < 0)
                break;
        }
        if (third >= 0)
            result = folder.left(third + 1) + rest.mid(1);
    } else if (colon >= 0 && colon < 10) {
        result = rest;
    } else if (rest.left(4).toLower() == QLatin1String("www.")) {
        result = QLatin1String("http://") + rest;
    } else {
        result = folder + rest;
    }

    result.replace(QLatin1String("/./"), QLatin1String("/"));
    resolveParentSegments(result);
    return result;
}

QString UrlExtractFileName(const QString &url)
{
    const QString fallback = QStringLiteral("index.htm");
    if (url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
        // An FTP address is a path: its last segment, encoded once, is the
        // name whole, with any "?", "#", ";" or "%" in it.
        const qsizetype last = url.lastIndexOf(QLatin1Char('/'));
        const QString name = last < 6 ? QString() : QUrl::fromPercentEncoding(url.mid(last + 1).toUtf8());
        return name.isEmpty() ? fallback : name;
    }
    QString name = url;
    const qsizetype scheme = name.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        name = name.mid(scheme + 3);
    cutBefore(name, QLatin1Char('?'));
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // A port between the host and the path stays; any other colon ends
        // the name.
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        if (slash < colon)
            name.truncate(colon);
    }
    cutBefore(name, QLatin1Char(';'));
    cutBefore(name, QLatin1Char('#'));
    const qsizetype last = name.lastIndexOf(QLatin1Char('/'));
    if (last < 0)
        return fallback;
    name = name.mid(last + 1);
    name.replace(QLatin1String("%25"), QLatin1String(" "));
    name.replace(QLatin1String("%20"), QLatin1String(" "));
    return name.isEmpty() ? fallback : name;
}

QString UrlExtractHost(const QString &url)
{
    QString host = url;
    const qsizetype scheme = host.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    cutBefore(host, QLatin1Char('/'));
    return host;
}

namespace {

// Where the "user:password" part of an address starts and ends (before its
// "@"); false when it has none. The authority ends at the first "/", "?" or
// "#"; a password may hold "@", so its last one counts.
bool findUserInfo(const QString &url, qsizetype *begin, qsizetype *end)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    const qsizetype start = scheme + 3;
    qsizetype stop = start;
    while (stop < url.size() && url.at(stop) != QLatin1Char('/') && url.at(stop) != QLatin1Char('?')
           && url.at(stop) != QLatin1Char('#'))
        ++stop;
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), stop - 1);
    if (at < start)
        return false;
    *begin = start;
    *end = at;
    return true;
}

} // namespace

QString urlWithoutLogin(const QString &url)
{
    qsizetype begin = 0;
    qsizetype end = 0;
    if (!findUserInfo(url, &begin, &end))
        return url;
    return url.left(begin) + url.mid(end + 1);
}

QString urlWithoutPassword(const QString &url)
{
    qsizetype begin = 0;
    qsizetype end = 0;
    if (!findUserInfo(url, &begin, &end))
        return url;
    const qsizetype colon = url.indexOf(QLatin1Char(':'), begin);
    if (colon < 0 || colon > end)
        return url;
    // No user name is left: the "@" goes too.
    if (colon == begin)
        return url.left(begin) + url.mid(end + 1);
    return url.left(colon) + url.mid(end);
}

namespace {

// The bytes text takes in UTF-8, counted without converting it.
qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace

QString safePathComponent(const QString &name)
{
    // Most names need no change: they are shared as they are.
    const bool plain = std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return isSeparator(c) || c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
    if (plain && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && utf8Size(name) <= MaxNameBytes)
        return name;

    QString component;
    component.reserve(name.size());
    for (QChar c : name) {
        if (isSeparator(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            component += QLatin1Char('_');
        else
            component += c;
    }
    if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
        return QString();
    if (component.toUtf8().size() <= MaxNameBytes)
        return component;

    // Too long for one entry: cut the stem and keep a short extension.
    QString suffix;
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && component.size() - dot <= MaxKeptSuffix)
        suffix = component.mid(dot);
    const QString stem = component.left(component.size() - suffix.size());
    return leftUtf8(stem, MaxNameBytes - static_cast<int>(suffix.toUtf8().size())) + suffix;
}

QString safeChildPath(const QString &folder, const QString &name)
{
    const QString component = safePathComponent(name);
    if (component.isEmpty() || folder.isEmpty())
        return QString();
    const QFileInfo folderInfo(folder);
    QString root = folderInfo.canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(folderInfo.absoluteFilePath());
    const QString joined = root.endsWith(QLatin1Char('/')) ? root + component : root + QLatin1Char('/') + component;

    const QFileInfo child(joined);
    if (child.isSymLink() || child.exists()) {
        // A link may point anywhere: it must resolve inside the folder.
        const QString resolved = child.canonicalFilePath();
        const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (resolved.isEmpty() || !resolved.startsWith(inside))
            return QString();
    }
    return joined;
}

QString safeDescendantPath(const QString &folder, const QStringList &names)
{
    if (folder.isEmpty() || names.isEmpty())
        return QString();
    return safeDescendantPathResolved(FileSafety::resolvedFolder(folder), names);
}

QString safeDescendantPathResolved(const QString &root, const QStringList &names)
{
    if (root.isEmpty() || names.isEmpty())
        return QString();
    QString path = root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root;
    qsizetype length = path.size();
    for (const QString &name : names)
        length += name.size() + 1;
    path.reserve(length);
    for (const QString &name : names) {
        const QString component = safePathComponent(name);
        if (component.isEmpty())
            return QString();
        path += QLatin1Char('/');
        path += component;
    }
    // A crawl asks for the names of every link it finds, most of them in a
    // few folders.
    thread_local FileSafety::InsideCheck inside;
    return inside.liesInside(path, root) ? path : QString();
}

QString FreeChildPath(const QString &folder, const QString &name, int first,
                      const std::function<bool(const QString &)> &taken)
{
    // The number goes before the last extension; a name that is only an
    // extension (".profile") has none.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    constexpr int Tries = 10000;
    QString candidate = safeChildPath(folder, name);
    for (int n = first; !candidate.isEmpty() && taken(candidate); ++n) {
        if (n - first >= Tries)
            return QString();
        candidate = safeChildPath(folder, QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
    }
    return candidate;
}

QByteArray Scramble(const QByteArray &text)
{
    QByteArray result;
    result.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Positions count from 1.
        const auto b = static_cast<quint8>(static_cast<quint8>(text.at(i)) ^ ((i + 1) & 0xFF));
        result.append(static_cast<char>(ScrambleLowRun + (b & 0x0F)));
        result.append(static_cast<char>(ScrambleHighRun + (b >> 4)));
    }
    return result;
}

QByteArray Unscramble(const QByteArray &text)
{
    QByteArray result;
    result.reserve(text.size() / 2);
    // A trailing odd character is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int low = static_cast<quint8>(text.at(i)) - ScrambleLowRun;
        const int high = static_cast<quint8>(text.at(i + 1)) - ScrambleHighRun;
        const auto position = static_cast<int>(result.size() + 1);
        result.append(static_cast<char>(((low + 16 * high) & 0xFF) ^ (position & 0xFF)));
    }
    return result;
}

QString Scramble(const QString &text)
{
    return QString::fromLatin1(Scramble(text.toUtf8()));
}

QString Unscramble(const QString &text)
{
    // Scrambled text only holds the two runs; anything else is damaged input
    // and still gives bytes, never a crash.
    return decodeText(Unscramble(text.toLatin1()));
}

bool ReadStreamString(QIODevice &stream, QString &name, qint32 &posts)
{
    char head[6];
    if (stream.read(head, sizeof head) != static_cast<qint64>(sizeof head))
        return false;
    const auto length = qFromLittleEndian<quint16>(head + 4);
    // The format needs at least one name byte; a zero length is damage.
    if (length == 0)
        return false;
    const QByteArray bytes = stream.read(length);
    if (bytes.size() != length)
        return false;
    posts = qFromLittleEndian<qint32>(head);
    name = decodeText(bytes);
    return true;
}

void ParseMultipartSubject(QString &subject, qint32 &part, qint32 &count)
{
    parseMarkers(subject, part, count);
    if (part == 0 && subject.contains(QLatin1Char('[')) && subject.contains(QLatin1Char(']'))) {
        subject.replace(QLatin1Char('['), QLatin1Char('('));
        subject.replace(QLatin1Char(']'), QLatin1Char(')'));
        parseMarkers(subject, part, count);
    }
}

QString GetSpoolDir(const QString &configured, const QString &programFolder)
{
    QString folder = configured;
    if (folder.isEmpty()) {
        folder = programFolder;
        if (!folder.isEmpty() && !isSeparator(folder.back()))
            folder += QLatin1Char('/');
        folder += QLatin1String("Spool/");
    } else if (!isSeparator(folder.back())) {
        folder += QLatin1Char('/');
    }
    QDir().mkpath(folder);
    return folder;
}

bool MatchWildcard(const QString &pattern, const QString &text)
{
    const QString p = pattern.toLower();
    const QString t = text.toLower();
    if (!p.contains(QLatin1Char('*')))
        return p == t;
    const QStringList segments = p.split(QLatin1Char('*'));
    QStringView rest(t);
    const QString &first = segments.first();
    if (!first.isEmpty()) {
        if (!rest.startsWith(first))
            return false;
        rest = rest.mid(first.size());
    }
    for (qsizetype i = 1; i + 1 < segments.size(); ++i) {
        const QString &segment = segments.at(i);
        if (segment.isEmpty())
            continue;
        const qsizetype at = rest.indexOf(segment);
        if (at < 0)
            return false;
        rest = rest.mid(at + segment.size());
    }
    const QString &last = segments.last();
    return last.isEmpty() || rest.endsWith(last);
}

bool HasLiteral(const QString &pattern)
{
    return std::any_of(pattern.cbegin(), pattern.cend(),
                       [](QChar c) { return c != QLatin1Char('*') && !c.isSpace(); });
}

QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool MatchMask(const QString &text, const QString &mask)
{
    const QString t = text.toUpper();
    const QString m = mask.toUpper();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m.size()) {
        if (j >= t.size())
            return false;
        const QChar c = m.at(i);
        if (c == QLatin1Char('?')) {
            i += 1;
        } else if (c == QLatin1Char('[') && i + 4 < m.size() && m.at(i + 2) == QLatin1Char('-')
                   && m.at(i + 4) == QLatin1Char(']')) {
            if (t.at(j) < m.at(i + 1) || t.at(j) > m.at(i + 3))
                return false;
            i += 5;
        } else {
            if (t.at(j) != c)
                return false;
            i += 1;
        }
        j += 1;
    }
    return j == t.size();
}

QString FormatLength(qint32 seconds)
{
    const qint32 total = qMax<qint32>(seconds, 0);
    const qint32 s = total % 60;
    const qint32 m = (total / 60) % 60;
    const qint32 h = (total / 3600) % 24;
    const qint32 d = total / 86400;
    QString text = QStringLiteral("%1s").arg(s, 2, 10, QLatin1Char('0'));
    if (m > 0 || h > 0 || d > 0)
        text.prepend(QStringLiteral("%1m").arg(m, 2, 10, QLatin1Char('0')));
    if (h > 0 || d > 0)
        text.prepend(QString::number(h) + QLatin1Char('h'));
    if (d > 0)
        text.prepend(QString::number(d) + QLatin1String("d "));
    return text;
}

QString Ellipsis(const QString &text, qint32 maxLength)
{
    if (maxLength < text.size())
        return text.left(qMax<qint32>(maxLength, 0)) + QLatin1String("...");
    return text;
}

namespace {
std::array<const QString *, 6> translatedPriorityNames{};
} // namespace

QString GetPriorityName(int priority)
{
    // English captions until the program points at its translatable ones.
    static const char *const names[] = {"Undefined", "Idle", "Below Normal", "Normal", "Above Normal", "Top Most"};
    if (priority < 0 || priority >= static_cast<int>(std::size(names)))
        return QString();
    if (const QString *translated = translatedPriorityNames[priority])
        return *translated;
    return QString::fromLatin1(names[priority]);
}

void SetPriorityNames(const std::array<const QString *, 6> &names)
{
    translatedPriorityNames = names;
}

QString RelativePath(const QString &fromFile, const QString &toFile)
{
    // Positions below are 0-based; i is where the two paths part.
    const qsizetype fromLength = fromFile.size();
    const qsizetype toLength = toFile.size();
    qsizetype i = 0;
    while (i + 1 < fromLength && i + 1 < toLength && fromFile.at(i) == toFile.at(i))
        ++i;

    QString target = toFile;
    for (qsizetype k = qMin(i, toLength - 1); k >= 0; --k) {
        if (isSeparator(toFile.at(k))) {
            target = toFile.mid(k + 1);
            break;
        }
    }
    QString result;
    for (qsizetype k = i; k + 1 < fromLength; ++k) {
        if (isSeparator(fromFile.at(k)))
            result += QLatin1String("../");
    }
    result += target;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

namespace {

// folder, or the nearest folder above it that exists; empty when none does.
QString nearestExisting(const QString &folder)
{
    QString path = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return QString();
        path = parent;
    }
    return path;
}

} // namespace

bool CanWriteFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QFileInfo found(nearestExisting(folder));
    if (!found.isDir())
        return false;
    // The rights alone do not tell (an administrator passes them, a system
    // folder refuses files anyway): a file is made there and taken away.
    QTemporaryFile probe(found.absoluteFilePath() + QStringLiteral("/.write-test-XXXXXX"));
    return probe.open();
}

bool CheckDiskSpace(const QString &folder, const std::function<void()> &lowSpace,
                    const std::function<qint64(const QString &)> &freeBytes)
{
    if (folder.isEmpty())
        return true;
    // A folder not made yet lives on the file system of its nearest parent.
    const QString path = nearestExisting(folder);
    if (path.isEmpty())
        return true;
    qint64 available = -1;
    if (freeBytes) {
        available = freeBytes(path);
    } else {
        const QStorageInfo storage(path);
        if (!storage.isValid() || !storage.isReady())
            return true;
        available = storage.bytesAvailable();
    }
    if (available < 0 || available >= MinFreeDiskSpace)
        return true;
    // Where nothing can be written, the free space says nothing (a system
    // folder shows none): the downloads go on and fail with the real reason.
    if (!CanWriteFolder(path))
        return true;
    if (lowSpace)
        lowSpace();
    return false;
}

void RegisterExtension(const QString &iconPath, const QString &typeName,
                       const QString &programPath, const QString &extensionText)
{
    // ".spf" and "spf" name the same type.
    const QString extension = extensionText.startsWith(QLatin1Char('.')) ? extensionText.mid(1) : extensionText;
    // Values end up in key files and glob patterns: anything that could
    // break out of a line or a pattern is refused.
    if (typeName.isEmpty() || extension.isEmpty() || programPath.isEmpty())
        return;
    if (hasControlCharacter(iconPath) || hasControlCharacter(typeName) || hasControlCharacter(programPath))
        return;
    for (QChar c : extension) {
        if (!c.isLetterOrNumber())
            return;
    }
    QString id;
    for (QChar c : typeName.toLower()) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        id += plain ? c : QLatin1Char('-');
    }
    const QString mimeType = QLatin1String("application/x-") + id;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return;
    const QString mimeFolder = dataHome + QLatin1String("/mime");
    const QString applicationsFolder = dataHome + QLatin1String("/applications");

    QByteArray mimeXml;
    {
        QXmlStreamWriter xml(&mimeXml);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("mime-info"));
        xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), mimeType);
        xml.writeTextElement(QStringLiteral("comment"), typeName);
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), QLatin1String("*.") + extension.toLower());
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
    }

    QString desktop = QStringLiteral("[Desktop Entry]\nType=Application\n");
    desktop += QLatin1String("Name=") + typeName + QLatin1Char('\n');
    desktop += QLatin1String("Exec=") + desktopExecArgument(programPath) + QLatin1String(" %f\n");
    if (!iconPath.isEmpty())
        desktop += QLatin1String("Icon=") + iconPath + QLatin1Char('\n');
    desktop += QLatin1String("MimeType=") + mimeType + QLatin1String(";\nNoDisplay=true\nTerminal=false\n");

    const bool mimeChanged = writeWhenChanged(mimeFolder + QLatin1String("/packages/") + id + QLatin1String(".xml"), mimeXml);
    // An entry of its own: "<id>.desktop" is the program's menu entry, which
    // this hidden one would replace in a user install.
    const bool desktopChanged = writeWhenChanged(applicationsFolder + QLatin1Char('/') + id + QLatin1String("-project.desktop"),
                                                 desktop.toUtf8());
    if (mimeChanged)
        runTool(QStringLiteral("update-mime-database"), {mimeFolder});
    if (mimeChanged || desktopChanged)
        runTool(QStringLiteral("update-desktop-database"), {applicationsFolder});
}

void RegisterComServer(const QString &classId, const QString &libraryPath)
{
    Q_UNUSED(classId);
    Q_UNUSED(libraryPath);
}

bool GetFileVersion(const QString &fileName, TFixedFileInfo &info)
{
    if (!QCoreApplication::instance())
        return false;
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (program.isEmpty() || QFileInfo(fileName).canonicalFilePath() != program)
        return false;
    const QStringList parts = QStringLiteral(SIVANO_VERSION).split(QLatin1Char('.'));
    quint32 numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i)
        numbers[i] = parts.at(i).toUInt() & 0xFFFF;
    info.FileVersionMS = (numbers[0] << 16) | numbers[1];
    info.FileVersionLS = (numbers[2] << 16) | numbers[3];
    return true;
}

QString GetVersionString()
{
    TFixedFileInfo info;
    GetFileVersion(QCoreApplication::applicationFilePath(), info);
    return QStringLiteral("(Build %1.%2.%3.%4)")
        .arg(info.FileVersionMS >> 16)
        .arg(info.FileVersionMS & 0xFFFF)
        .arg(info.FileVersionLS >> 16)
        .arg(info.FileVersionLS & 0xFFFF);
}

QList<QImage> cutImageStrip(const QImage &strip)
{
    QList<QImage> images;
    if (strip.isNull() || strip.height() <= 0)
        return images;
    QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb maskColour = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == maskColour)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    const int size = image.height();
    for (int x = 0; x + size <= image.width(); x += size)
        images.append(image.copy(x, 0, size, size));
    return images;
}

bool LoadImageList(QList<QImage> &imageList, const QString &fileName)
{
    const QImage strip(fileName);
    if (strip.isNull() || strip.height() <= 0)
        return false;
    imageList = cutImageStrip(strip);
    return true;
}

bool LoadImageListRes(QList<QImage> &imageList, const QString &resourceName)
{
    return LoadImageList(imageList, QLatin1String(":/") + resourceName);
}

} // namespace TSUtils
