#pragma once

#include "contract/records.h"
#include "core/engine/handler.h"

#include <QList>
#include <QSet>

#include <functional>

// Harvests e-mail addresses from what a project fetches (and, in a news
// project, from message authors). An address is recorded once, ignoring
// letter case, with the spelling and page of its first sighting.
// Each record's Name is the address as found, Page where it was found and
// Address the lower-cased address used to recognise duplicates.
class TSHEmail : public TSHandler
{
public:
    explicit TSHEmail(TSProject *project);
    ~TSHEmail() override;

    // Called for every address found, before the duplicate test.
    std::function<void(TSHEmail *sender, const QString &address)> OnEmail;
    QList<TEmail> Emails;
    // The page recorded when there is no current download.
    QString CurrentPage;

    void Process() override;
    // Scans every file in a news project, otherwise only pages.
    void ProcessFile(const QString &fileName) override;
    bool LoadFromXml(const XmlElement *element) override;
    void SaveToXml(XmlElement *element) const override;

    void AddEmail(const QString &address);
    // Records address as seen on page when it holds an at sign.
    void AddAddress(const QString &address, const QString &page);
    int Count() const { return int(Emails.size()); }
    TEmail GetItem(int index) const { return Emails.value(index); }

    // Export errors reach the caller: false with error set.
    bool Export(const QString &fileName, QString *error = nullptr) const;
    // Only the addresses that contain search, same case; an empty search
    // writes the whole export.
    bool ExportFiltered(const QString &fileName, const QString &search, QString *error = nullptr) const;

private:
    void append(const QString &address, const QString &page);

    QSet<QString> m_known;
};
