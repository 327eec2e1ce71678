#pragma once

#include <QString>

#include <memory>
#include <vector>

class TPluginDownload;
class XmlElement;

// Where a project begins. Status 1: new, not yet queued; 5: taken.
class TStartPoint
{
public:
    TStartPoint();
    virtual ~TStartPoint();

    TStartPoint(const TStartPoint &) = delete;
    TStartPoint &operator=(const TStartPoint &) = delete;

    QString Address;
    quint8 Status = 0;
    QString Id;

    // "Http", "Ftp" or "Nntp": the type written in the project file.
    virtual QString TypeName() const = 0;
    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;
    virtual bool Accept(const QString &url) const;
};

// The address cut before its first ";" or "?", or before a ":" that follows
// the third "/" (the scheme's and the port's ":" stay).
QString CutUrlParameters(const QString &url);

// A web address with its link levels and address mask.
class TWStartPoint : public TStartPoint
{
public:
    qint32 LevelIn = -1;   // -1: unlimited
    qint32 LevelOut = -1;
    qint32 Level = -1;     // limit of both levels added together
    QString Mask;          // empty: every address
    bool Expert = false;   // Mask is a regular expression, else a "*" pattern

    QString TypeName() const override;
    bool LoadFromXml(const XmlElement *element) override;
    void SaveToXml(XmlElement *element) const override;
    // Whether the address passes the mask; a mask that is no valid regular
    // expression lets nothing pass.
    bool Accept(const QString &url) const override;

    // The levels of link, found on the page that page fetched.
    void ComputeLevels(TPluginDownload *page, const QString &link, qint32 &levelIn, qint32 &levelOut) const;
    bool WithinLevels(qint32 levelIn, qint32 levelOut, const QString &url) const;
    // The folder address of Address, ending with "/"; empty when it has none.
    QString GetBaseDir() const;
};

// An FTP address with the depth of folders to walk.
class TFStartPoint : public TStartPoint
{
public:
    qint32 Level = -1;

    QString TypeName() const override;
    bool LoadFromXml(const XmlElement *element) override;
    void SaveToXml(XmlElement *element) const override;
};

// A news group (Address) with the number of its last fetched message.
class TNStartPoint : public TStartPoint
{
public:
    qint32 LastHeader = -1;

    QString TypeName() const override;
    bool LoadFromXml(const XmlElement *element) override;
    void SaveToXml(XmlElement *element) const override;
};

// The ordered start points of a project, which it owns; also the factory
// that makes the right kind from a project file.
class TStartPoints
{
public:
    TStartPoints();
    ~TStartPoints();

    TStartPoints(const TStartPoints &) = delete;
    TStartPoints &operator=(const TStartPoints &) = delete;

    int Count() const { return int(m_items.size()); }
    TStartPoint *GetItem(int index) const;

    // Reads the element's "Type" and appends a start point of that kind,
    // whatever its own read returned. Null for an unknown type.
    TStartPoint *AddFromXml(const XmlElement *element);
    TWStartPoint *AddWeb();
    TFStartPoint *AddFtp();
    TNStartPoint *AddNntp();
    // Takes the start point out of the list and hands it to the caller.
    std::unique_ptr<TStartPoint> Delete(int index);
    // False when there is no element, or a start point has no "Type".
    bool LoadFromXml(const XmlElement *element);
    void SaveToXml(XmlElement *element) const;
    int CountNew() const;

private:
    template<typename T> T *append();
    std::vector<std::unique_ptr<TStartPoint>> m_items;
};
