/*
 * Holds the texts reported for XML and file failures as changeable strings, which all() exposes by
 * key through pointers that let a caller replace them. Messages are built from these texts: fill()
 * puts arguments in place of %s, xmlParse() maps a parser status to its text, and system() swaps a
 * known C library message for its stored text.
 */
#include "base/reasons.h"

#include <array>

namespace Reasons {

namespace {

// Not const, because all() hands out pointers through which these texts are replaced.
QString ReasonXmlError = QStringLiteral("XML error at offset %s: %s");
QString ReasonXmlNoRoot = QStringLiteral("the XML document has no root element");
QString ReasonXmlTooDeep = QStringLiteral("the XML document is nested too deeply");
QString ReasonFileNotOpened = QStringLiteral("Cannot open %s: %s");
QString ReasonFileTooLarge = QStringLiteral("%s is too large to be read");
QString ReasonFileNotWritten = QStringLiteral("Cannot write %s: %s");

// The parser's statuses from 1 on, in its order.
std::array<QString, 16> ReasonXmlStatus = {
    QStringLiteral("the file was not found"),
    QStringLiteral("the file could not be read"),
    QStringLiteral("not enough memory"),
    QStringLiteral("internal error"),
    QStringLiteral("a tag is not recognised"),
    QStringLiteral("a processing instruction or the declaration is broken"),
    QStringLiteral("a comment is broken"),
    QStringLiteral("a CDATA section is broken"),
    QStringLiteral("the document type declaration is broken"),
    QStringLiteral("a text is broken"),
    QStringLiteral("a start tag is broken"),
    QStringLiteral("an attribute is broken"),
    QStringLiteral("an end tag is broken"),
    QStringLiteral("an end tag does not match its start tag"),
    QStringLiteral("the document cannot be added there"),
    QStringLiteral("the document has no root element"),
};
// Key i names ReasonXmlStatus[i]; both arrays hold 16 entries in the same order.
constexpr std::array<const char *, 16> ReasonXmlStatusKeys = {
    "XmlFileNotFound", "XmlIoError",     "XmlNoMemory",     "XmlInternal",      "XmlBadTag",      "XmlBadDeclaration",
    "XmlBadComment",   "XmlBadCdata",    "XmlBadDoctype",   "XmlBadText",       "XmlBadStartTag", "XmlBadAttribute",
    "XmlBadEndTag",    "XmlEndMismatch", "XmlInvalidRoot",  "XmlNoDocument",
};

// The system's reasons as Qt gives them (the C library's words), with the
// key and the text shown for each.
struct ReasonSystemReason
{
    // Compared exactly, case included, with the text passed to system().
    const char *said;
    const char *key;
    QString text;
};
std::array<ReasonSystemReason, 9> ReasonSystemReasons = {{
    {"No such file or directory", "SysNoEntry", QStringLiteral("No such file or directory")},
    {"Permission denied", "SysDenied", QStringLiteral("Permission denied")},
    {"No space left on device", "SysNoSpace", QStringLiteral("No space left on device")},
    {"Is a directory", "SysIsFolder", QStringLiteral("Is a directory")},
    {"Not a directory", "SysNotFolder", QStringLiteral("Not a directory")},
    {"Read-only file system", "SysReadOnly", QStringLiteral("Read-only file system")},
    {"File name too long", "SysNameTooLong", QStringLiteral("File name too long")},
    {"Disk quota exceeded", "SysQuota", QStringLiteral("Disk quota exceeded")},
    {"File exists", "SysExists", QStringLiteral("File exists")},
}};

} // namespace

// The pointers refer to the namespace's own strings, which live as long as the program, so a
// change made through them shows in every later message.
QList<std::pair<QString, QString *>> all()
{
    QList<std::pair<QString, QString *>> list = {
        {QStringLiteral("XmlError"), &ReasonXmlError},           {QStringLiteral("XmlNoRoot"), &ReasonXmlNoRoot},
        {QStringLiteral("XmlTooDeep"), &ReasonXmlTooDeep},       {QStringLiteral("FileNotOpened"), &ReasonFileNotOpened},
        {QStringLiteral("FileTooLarge"), &ReasonFileTooLarge},   {QStringLiteral("FileNotWritten"), &ReasonFileNotWritten},
    };
    for (size_t i = 0; i < ReasonXmlStatus.size(); ++i)
        list.append({QLatin1String(ReasonXmlStatusKeys[i]), &ReasonXmlStatus[i]});
    for (ReasonSystemReason &reason : ReasonSystemReasons)
        list.append({QLatin1String(reason.key), &reason.text});
    return list;
}

// Replaces each %s, in order, with the next argument; once the arguments run out, the rest are
// left as written. fill("Cannot open %s: %s", {"a.txt"}) gives Cannot open a.txt: %s.
QString fill(const QString &text, const QStringList &arguments)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('s')
            && next < arguments.size()) {
            result += arguments.at(next++);
            ++i;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

QString xmlParse(qint64 offset, int status, const QString &fallback)
{
    // Status 1 maps to index 0, so status 5 gives "a tag is not recognised"; 0 or anything above
    // 16 uses fallback.
    const bool known = status >= 1 && status <= int(ReasonXmlStatus.size());
    return fill(ReasonXmlError, {QString::number(offset), known ? ReasonXmlStatus[size_t(status - 1)] : fallback});
}

QString xmlNoRoot() { return ReasonXmlNoRoot; }
QString xmlTooDeep() { return ReasonXmlTooDeep; }
// why goes through system(), so a known C library message is shown as its stored text.
QString cannotOpen(const QString &fileName, const QString &why) { return fill(ReasonFileNotOpened, {fileName, system(why)}); }
QString tooLarge(const QString &fileName) { return fill(ReasonFileTooLarge, {fileName}); }
QString cannotWrite(const QString &fileName, const QString &why) { return fill(ReasonFileNotWritten, {fileName, system(why)}); }

QString system(const QString &text)
{
    // An unknown text is returned unchanged.
    for (const ReasonSystemReason &reason : ReasonSystemReasons)
        if (text == QLatin1String(reason.said))
            return reason.text;
    return text;
}

} // namespace Reasons
