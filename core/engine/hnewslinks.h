#pragma once

#include "contract/records.h"
#include "core/engine/handler.h"

#include <QList>
#include <QSet>

// Collects the web and FTP addresses written in the news messages a news
// project fetches. Each record's Text is the address as collected and Url
// its key (lower case, trimmed, without one final "/"), by which a second
// sighting is recognised.
class TSHNewsLinks : public TSHandler
{
public:
    explicit TSHNewsLinks(TSProject *project);
    ~TSHNewsLinks() override;

    // A token this long restarts at its next byte: a run of text without
    // separators is not an address.
    static constexpr int MaxTokenLength = 500;

    QList<TLink> Links;

    void Process() override;
    bool LoadFromXml(const XmlElement *element) override;
    void SaveToXml(XmlElement *element) const override;

    // Records one address unless one with the same key is there; true when
    // it was added.
    bool AddLink(const QString &link);
    int Count() const { return int(Links.size()); }
    TLink GetItem(int index) const { return Links.value(index); }

    // Export errors reach the caller: false with error set.
    bool Export(const QString &fileName, QString *error = nullptr) const;
    // Only the addresses that contain search, same case; an empty search
    // writes the forms with no address.
    bool ExportFiltered(const QString &fileName, const QString &search, QString *error = nullptr) const;

    static QString KeyOf(const QString &link);

private:
    void checkToken(const QByteArray &token);
    void append(const QString &link, const QString &key);

    QSet<QString> m_keys;
};
