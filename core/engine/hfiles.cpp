/*
 * Loads, saves and exports the FTP listing of TSHFiles. The project file stores each entry's date
 * as a DOS stamp, while every export first takes sorted(), a copy ordered by address ignoring case
 * with passwords removed, and writes the date as text. HtmlRows turns the sorted addresses into a
 * tree: for each address it adds a row for every folder segment not shared with the previous
 * address, then a row for the file itself with its date and size. ExportHtml places those rows
 * into the downloads page template.
 */
#include "core/engine/hfiles.h"

#include "base/datecodec.h"
#include "core/engine/harvestexport.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <algorithm>

namespace {

QString dateText(TDateTime date)
{
    return DateCodec::toText(DateCodec::fromDays(date));
}

QString sizeText(qint64 size)
{
    // Without a controller (tests, tools) the plain byte count.
    return Sucker ? Sucker->FormatSize(size) : QString::number(size);
}

QString row(const QString &address, const QString &caption, const QString &third, const QString &fourth)
{
    const int indent = int(address.count(QLatin1Char('/'))) - 2;
    return QStringLiteral("<tr onmouseover=\"ChangeColor(this, '#A0A0A0')\" onmouseout=\"ChangeColor(this, "
                          "'#C0C0C0')\"><td style=\"padding-left: %1em;\"><a href=\"%2\">%3</a></td>"
                          "<td align=\"center\">%4</td><td align=\"center\">%5</td></tr>")
        .arg(QString::number(indent), HarvestExport::htmlEscape(address), HarvestExport::htmlEscape(caption),
             third, fourth);
}

// Index (from 0) where the path segment of a starts that may differ from
// prev: the comparison stops before the last character of the shorter text,
// and the scheme's "//" is never split.
qsizetype firstDifferingSegment(const QString &a, const QString &prev)
{
    const qsizetype shorter = std::min(a.size(), prev.size());
    qsizetype p = 0;  // counted from 0 here
    while (p < shorter - 1 && a.at(p) == prev.at(p))
        ++p;
    p = std::max<qsizetype>(p, 6);
    while (p >= 0 && (p >= a.size() || a.at(p) != QLatin1Char('/')))
        --p;
    return p + 1;
}

} // namespace

TSHFiles::TSHFiles(TSProject *project) : TSHandler(project, QStringLiteral("TSHFiles"))
{
}

TSHFiles::~TSHFiles() = default;

void TSHFiles::Add(const QString &url, TDateTime date, qint64 size)
{
    Files.append(TFile{url, date, size});
}

bool TSHFiles::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    for (const XmlElement *child : element->children(QStringLiteral("File"))) {
        // A stamp of 0 or -1 has no valid day: the entry keeps an unset date.
        const qint64 stamp = child->intAttribute(QStringLiteral("Date"), -1);
        // Only stamps above 0 that fit in 32 bits are decoded. A missing Date attribute reads as
        // -1, and a missing Size stays -1.
        const TDateTime date =
            stamp > 0 && stamp <= 0xFFFFFFFFLL ? DateCodec::toDays(DateCodec::fromDosStamp(quint32(stamp))) : 0;
        Add(child->attribute(QStringLiteral("Url")), date, child->intAttribute(QStringLiteral("Size"), -1));
    }
    return true;
}

void TSHFiles::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("Files"));
    for (const TFile &file : Files) {
        XmlElement *child = element->addChild(QStringLiteral("File"));
        child->setAttribute(QStringLiteral("Url"), file.Url);
        child->setIntAttribute(QStringLiteral("Date"), DateCodec::toDosStamp(DateCodec::fromDays(file.Date)));
        child->setIntAttribute(QStringLiteral("Size"), file.Size);
    }
}

QList<TFile> TSHFiles::sorted() const
{
    QList<TFile> list = Files;
    // Exports are ordinary files: an address keeps its user name, never its
    // password.
    for (TFile &file : list)
        file.Url = TSUtils::urlWithoutPassword(file.Url);
    // A stable sort keeps entries whose addresses differ only in letter case in their stored
    // order.
    std::stable_sort(list.begin(), list.end(), [](const TFile &a, const TFile &b) {
        return a.Url.compare(b.Url, Qt::CaseInsensitive) < 0;
    });
    return list;
}

bool TSHFiles::ExportCsv(const QString &fileName, QString *error) const
{
    QStringList lines;
    for (const TFile &file : sorted()) {
        QString url = file.Url;
        // CSV quoting: quotes inside the address are doubled, and date and size are written
        // unquoted.
        url.replace(QLatin1Char('"'), QLatin1String("\"\""));
        lines << QLatin1Char('"') + url + QStringLiteral("\",") + dateText(file.Date) + QLatin1Char(',')
                     + QString::number(file.Size);
    }
    return HarvestExport::writeLines(fileName, lines, error);
}

bool TSHFiles::ExportXml(const QString &fileName, QString *error) const
{
    XmlDocument document(QStringLiteral("Files"));
    for (const TFile &file : sorted()) {
        XmlElement *child = document.root()->addChild(QStringLiteral("File"));
        child->setAttribute(QStringLiteral("Url"), file.Url);
        // Unlike SaveToXml, the export writes the date as text, not as a stamp.
        child->setAttribute(QStringLiteral("Date"), dateText(file.Date));
        child->setIntAttribute(QStringLiteral("Size"), file.Size);
    }
    if (document.saveToFile(fileName))
        return true;
    if (error)
        *error = document.errorString();
    return false;
}

QStringList TSHFiles::HtmlRows() const
{
    static const QString none = QStringLiteral("&nbsp;");
    QStringList rows;
    QString prev;
    for (const TFile &file : sorted()) {
        const QString &a = file.Url;
        QString name;
        // Each slash closes a segment: the row links to the address up to that slash and is
        // captioned with the segment's name, with blank date and size cells.
        for (qsizetype i = firstDifferingSegment(a, prev); i < a.size(); ++i) {
            if (a.at(i) == QLatin1Char('/')) {
                rows << row(a.left(i), name, none, none);
                name.clear();
            } else {
                name += a.at(i);
            }
        }
        // A folder entry ends with a slash, which leaves name empty, so it gets only its folder
        // rows and never a date or size.
        if (!name.isEmpty())
            rows << row(a, name, HarvestExport::htmlEscape(dateText(file.Date)),
                        HarvestExport::htmlEscape(sizeText(file.Size)));
        // The previous sorted address is the base for the next address's shared prefix.
        prev = a;
    }
    return rows;
}

bool TSHFiles::ExportHtml(const QString &fileName, QString *error) const
{
    // The "FTPLISTER" page is the downloads page with a row-highlighting
    // script, a bold heading and the host as its title.
    static const QString script = QStringLiteral(
        "<script type=\"text/javascript\">\n"
        "function ChangeColor(theRow, theColor)\n"
        "{\n"
        "  if (typeof(theRow.style) == 'undefined' || typeof(theRow.cells) == 'undefined')\n"
        "    return false;\n"
        "  theRow.style.backgroundColor = theColor;\n"
        "  return true;\n"
        "}\n"
        "</script>\n");
    QString page = HarvestExport::pageTemplate(QStringLiteral("downloads.html"));
    // Line endings are made plain first, so that the "<body>\n" search below also matches a
    // template saved with CR LF.
    page.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    page.replace(QStringLiteral("<body>\n"), QStringLiteral("<body>\n") + script);
    page.replace(QStringLiteral("<div class=\"Title\">%title%</div>"),
                 QStringLiteral("<div class=\"Title\"><b>%title%</b></div>"));
    // The title is the host of the last sorted entry; an empty listing gives an empty title.
    const QString host = Files.isEmpty() ? QString() : TSUtils::UrlExtractHost(sorted().constLast().Url);
    page = HarvestExport::fillPage(page, HarvestExport::htmlEscape(host), HtmlRows().join(QLatin1Char('\n')));
    // The trailing newline is dropped so that splitting does not add an empty last line.
    if (page.endsWith(QLatin1Char('\n')))
        page.chop(1);
    return HarvestExport::writeLines(fileName, page.split(QLatin1Char('\n')), error);
}
