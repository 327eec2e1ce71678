#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class XmlElement;

// A category of finished downloads: the extensions it takes, the folder
// single downloads are moved into, whether its files are opened at once,
// and the icons of the views.
class TSHistoryCategory
{
public:
    TSHistoryCategory() = default;
    virtual ~TSHistoryCategory() = default;

    TSHistoryCategory(const TSHistoryCategory &) = delete;
    TSHistoryCategory &operator=(const TSHistoryCategory &) = delete;

    QString Large;        // icon file: a full path, or a name in the "Icons" folder
    QString Small;
    QString Name;         // also what a download's value "category" names
    bool Auto = false;    // open every file sorted into the category
    QString Extensions;   // comma list with dots; empty: never applied
    qint32 Id = -1;
    qint32 ImageIndex = -1;  // position in the main window's image lists; not saved
    QString Dir;          // where matching single downloads go; empty: none

    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;

    void Assign(const TSHistoryCategory &source);
    // Dir with a final "/"; empty stays empty.
    QString GetDir() const;
    QString GetSmallIcon() const { return iconPath(Small); }
    QString GetLargeIcon() const { return iconPath(Large); }

private:
    static QString iconPath(const QString &value);
};

// The controller's categories, in the order they are applied.
class TSHistoryCats
{
public:
    TSHistoryCats() = default;
    virtual ~TSHistoryCats() = default;

    TSHistoryCats(const TSHistoryCats &) = delete;
    TSHistoryCats &operator=(const TSHistoryCats &) = delete;

    TSHistoryCategory *Add();
    // Moves the global history's items of the category to category 0 first,
    // then destroys every category with that Id.
    void Delete(qint32 id);
    // The category with that Id nearest the end of the list.
    TSHistoryCategory *FindById(qint32 id) const;
    int Count() const { return int(m_items.size()); }
    TSHistoryCategory *GetItem(int index) const;

    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;

    // A new id from the controller's counter that no category of the list
    // holds, nor any of alsoTaken (ids given out but not added yet).
    qint32 freshId(const QSet<qint32> &alsoTaken = {}) const;

private:

    std::vector<std::unique_ptr<TSHistoryCategory>> m_items;
};
