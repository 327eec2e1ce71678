/*
 * Turns harvested e-mail and link rows into export files whose form follows the file's extension:
 * an HTML page built from a resource template, an XML list, CSV for e-mails, or plain text. lines
 * removes passwords from every address and builds the lines for the chosen form, escaped to suit
 * it. writeLines writes them as UTF-8 with CR LF endings through a save file, so the target is
 * replaced only by a complete write. writeFiltered keeps only the rows whose value contains the
 * search text and asks for the bare HTML form.
 */
#include "core/engine/harvestexport.h"

#include "base/reasons.h"

#include "core/strings.h"
#include "base/utils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Replaces every occurrence of key, ignoring letter case.
void fill(QString &text, const QString &key, const QString &value)
{
    // With case ignored, a template may spell a placeholder as %TITLE% or %Title%.
    text.replace(key, value, Qt::CaseInsensitive);
}

// Characters XML 1.0 can carry at all; others are dropped from exports.
bool xmlAllowed(char32_t c)
{
    // Tab, LF and CR are the only control characters allowed. Surrogates and U+FFFE and U+FFFF
    // fall outside every range.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Markup characters as entities; line breaks and tabs as references, since
// inside an attribute they would be read back as spaces. Characters XML
// cannot carry are dropped.
QString escapeMarkup(const QString &text, bool asciiOnly)
{
    QString out;
    out.reserve(text.size());
    // Walking code points rather than UTF-16 units lets a character above U+FFFF be tested and
    // written as one reference: U+1F600 becomes &#128512;.
    for (char32_t c : text.toUcs4()) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '\t':
        case '\n':
        // Written as decimal references: a newline becomes &#10;, a carriage return &#13; and a
        // tab &#9;.
        case '\r': out += QStringLiteral("&#%1;").arg(quint32(c)); break;
        default:
            if (!xmlAllowed(c))
                break;
            // In ASCII-only mode, é (U+00E9) is written as &#233;.
            if (asciiOnly && c >= 0x80)
                out += QStringLiteral("&#%1;").arg(quint32(c));
            else
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

} // namespace

// Outside every namespace, as Qt's resource initialisation requires.
static void initHarvestResources()
{
    Q_INIT_RESOURCE(harvest);
}

HarvestExport::Form HarvestExport::formOf(const QString &fileName, Kind kind)
{
    // The suffix is compared in lower case, so Report.HTML counts as HTML. An .htm file, or a name
    // with no suffix, falls to text.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("html"))
        return Html;
    if (ext == QLatin1String("xml"))
        return Xml;
    if (ext == QLatin1String("csv") && kind == Emails)
        return Csv;
    return Text;
}

QString HarvestExport::htmlEscape(const QString &text)
{
    // Everything beyond ASCII becomes a character reference, so the page is
    // true to any encoding it declares.
    return escapeMarkup(text, true);
}

QString HarvestExport::xmlEscape(const QString &text)
{
    return escapeMarkup(text, false);
}

QString HarvestExport::csvField(const QString &text)
{
    // A field is quoted only when it holds a comma, a quote or a line break. Inner quotes are
    // doubled, so a"b becomes "a""b".
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (QChar c : text)
        quote |= special.contains(c);
    if (!quote)
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString HarvestExport::pageTemplate(const QString &name)
{
    // Registers the compiled-in templates before a file is opened from them.
    initHarvestResources();
    QFile file(QStringLiteral(":/templates/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The maker's address first, so that nothing filled in later is read as
    // a placeholder.
    return Strings::fillHtmlPlaceholder(QString::fromLatin1(file.readAll()), u"%site%", QString(Strings::SiteUrl));
}

QString HarvestExport::downloadsPage(const QString &title, const QString &rows)
{
    return fillPage(pageTemplate(QStringLiteral("downloads.html")), title, rows);
}

QString HarvestExport::fillPage(QString page, const QString &title, const QString &rows)
{
    fill(page, QStringLiteral("%title%"), title);
    fill(page, QStringLiteral("%downloads%"), rows);
    return page;
}

QString HarvestExport::htmlRow(Kind kind, const HarvestRow &row, bool bare)
{
    // Link rows, and the page cell of a filtered e-mail row, leave their
    // anchor open, as pages written before always did; the cell end closes it.
    const QString value = htmlEscape(row.value);
    if (kind == Links)
        return QStringLiteral("<TR><TD><A HREF=\"%1\" TARGET=_blank>%1</TD></TR>").arg(value);
    const QString page = htmlEscape(row.page);
    return QStringLiteral("<TR><TD><A HREF=\"mailto:%1\">%1</A></TD><TD><A HREF=\"%2\" TARGET=_blank>%2%3</TD></TR>")
        .arg(value, page, bare ? QString() : QStringLiteral("</A>"));
}

QStringList HarvestExport::lines(const QString &fileName, Kind kind, const QList<HarvestRow> &harvested, bool bare)
{
    // Exports are ordinary files: an address keeps its user name, never its
    // password.
    QList<HarvestRow> rows = harvested;
    // A copy is changed, so the caller's rows keep their passwords.
    for (HarvestRow &row : rows) {
        row.value = TSUtils::urlWithoutPassword(row.value);
        row.page = TSUtils::urlWithoutPassword(row.page);
    }
    QStringList out;
    switch (formOf(fileName, kind)) {
    case Html: {
        QStringList table;
        for (const HarvestRow &row : rows)
            table << htmlRow(kind, row, bare);
        // The bare page is the table alone in minimal HTML, with no template and no title.
        if (bare)
            return QStringList{QStringLiteral("<HTML>"), QStringLiteral("<BODY>"), QStringLiteral("<TABLE>")} + table
                   + QStringList{QStringLiteral("</TABLE>"), QStringLiteral("</BODY>"), QStringLiteral("</HTML>")};
        QString body = htmlEscape(Strings::HtmlEmpty);
        // An empty harvest shows the escaped empty-page text instead of an empty table.
        if (!rows.isEmpty())
            body = (QStringList{QStringLiteral("<TABLE WIDTH=70%>")} + table + QStringList{QStringLiteral("</TABLE>")})
                       .join(QLatin1Char('\n'));
        const QString title = htmlEscape(kind == Emails ? Strings::HtmlEmails : Strings::HtmlLinks);
        QString page = downloadsPage(title, body);
        // The filled page is normalised to LF and split into lines. Its final line end is chopped
        // so that writeLines adds no blank line at the end.
        page.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (page.endsWith(QLatin1Char('\n')))
            page.chop(1);
        return page.split(QLatin1Char('\n'));
    }
    case Xml: {
        const QString root = kind == Emails ? QStringLiteral("Emails") : QStringLiteral("Links");
        // The declaration names no encoding, so readers take UTF-8, which is what writeLines
        // writes.
        out << QStringLiteral("<?xml version=\"1.0\"?>") << QLatin1Char('<') + root + QLatin1Char('>');
        for (const HarvestRow &row : rows) {
            if (kind == Emails)
                out << QStringLiteral(" <Email Value=\"%1\" Page=\"%2\"/>").arg(xmlEscape(row.value), xmlEscape(row.page));
            else
                out << QStringLiteral(" <Link Value=\"%1\"/>").arg(xmlEscape(row.value));
        }
        out << QStringLiteral("</") + root + QLatin1Char('>');
        return out;
    }
    case Csv:
        for (const HarvestRow &row : rows)
            out << csvField(row.value) + QLatin1Char(',') + csvField(row.page);
        return out;
    case Text:
        for (const HarvestRow &row : rows)
            out << (kind == Emails ? row.value + QLatin1Char('\t') + row.page : row.value);
        return out;
    }
    return out;
}

bool HarvestExport::writeLines(const QString &fileName, const QStringList &lines, QString *error)
{
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    QSaveFile file(fileName);
    // A failure at any step from open to commit leaves the old file in place, since commit swaps
    // the new file in only after a complete write.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = Reasons::cannotWrite(fileName, file.errorString());
        return false;
    }
    return true;
}

bool HarvestExport::write(const QString &fileName, Kind kind, const QList<HarvestRow> &rows, QString *error)
{
    return writeLines(fileName, lines(fileName, kind, rows, false), error);
}

bool HarvestExport::writeFiltered(const QString &fileName, Kind kind, const QList<HarvestRow> &rows,
                                  const QString &search, QString *error)
{
    QList<HarvestRow> found;
    for (const HarvestRow &row : rows) {
        // An empty search matches every row, and the page is still the bare form.
        if (row.value.contains(search, Qt::CaseSensitive))
            found << row;
    }
    return writeLines(fileName, lines(fileName, kind, found, true), error);
}
