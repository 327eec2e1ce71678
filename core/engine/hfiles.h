#pragma once

#include "contract/records.h"
#include "core/engine/handler.h"

#include <QList>

// Keeps the listing an FTP project walks: every file and folder the listing
// downloads report, with date and size. Folders are entries whose Url ends
// with "/" and whose date and size are 0. It learns only through the FTP
// project, so Process does nothing.
class TSHFiles : public TSHandler
{
public:
    explicit TSHFiles(TSProject *project);
    ~TSHFiles() override;

    QList<TFile> Files;

    void Process() override {}
    bool LoadFromXml(const XmlElement *element) override;
    void SaveToXml(XmlElement *element) const override;

    void Add(const QString &url, TDateTime date, qint64 size);
    int Count() const { return int(Files.size()); }
    TFile GetItem(int index) const { return Files.value(index); }

    // The exports list the entries sorted by Url, ignoring letter case,
    // without the passwords of their addresses.
    // Errors reach the caller: false with error set.
    bool ExportHtml(const QString &fileName, QString *error = nullptr) const;
    bool ExportXml(const QString &fileName, QString *error = nullptr) const;
    bool ExportCsv(const QString &fileName, QString *error = nullptr) const;

    // The rows of the "FTPLISTER" page, one line each.
    QStringList HtmlRows() const;

private:
    QList<TFile> sorted() const;
};
