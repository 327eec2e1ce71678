#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One harvested item as the exports write it: an e-mail address with the
// page it was found on, or a link (page unused).
struct HarvestRow
{
    QString value;
    QString page;
};

// The files the harvest handlers export: the "DOWNLOADS" page, an XML list,
// CSV and tab-separated text, picked by the file's extension. Everything
// written is escaped for its form, so no harvested text can break a row.
class HarvestExport
{
public:
    enum Kind { Emails, Links };
    enum Form { Html, Xml, Csv, Text };

    // The form for a file name; links have no CSV form and write text.
    static Form formOf(const QString &fileName, Kind kind);

    // Every row in the file's form. False with error set when the file
    // cannot be written.
    static bool write(const QString &fileName, Kind kind, const QList<HarvestRow> &rows, QString *error = nullptr);
    // The rows whose value contains search (case-sensitive); the HTML form
    // is a bare page without the template.
    static bool writeFiltered(const QString &fileName, Kind kind, const QList<HarvestRow> &rows,
                              const QString &search, QString *error = nullptr);

    // The "DOWNLOADS" page with its title and rows filled in; title and
    // rows are inserted as given.
    static QString downloadsPage(const QString &title, const QString &rows);

    // A page template of the program's resources, by its name; empty when
    // there is none.
    static QString pageTemplate(const QString &name);
    // The downloads page template with its title and rows filled in; the
    // title goes in first, so no row can pose as its placeholder.
    static QString fillPage(QString page, const QString &title, const QString &rows);
    // Writes the lines, each ended by CR LF, as UTF-8 in place of the file.
    static bool writeLines(const QString &fileName, const QStringList &lines, QString *error);

    static QString htmlEscape(const QString &text);
    static QString xmlEscape(const QString &text);
    static QString csvField(const QString &text);

private:
    static QStringList lines(const QString &fileName, Kind kind, const QList<HarvestRow> &rows, bool bare);
    static QString htmlRow(Kind kind, const HarvestRow &row, bool bare);
};
