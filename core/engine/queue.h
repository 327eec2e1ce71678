#pragma once

#include "core/engine/keptelement.h"

#include <QString>

// Stand-in until the project queue lands: an address still to fetch.
class TSQueueItem
{
public:
    QString Url;
};

// Stand-in until the project queue lands: keeps the stored "Queue" element
// as read, so a project file keeps its queue through a load and a save.
class TSQueue
{
public:
    // Caption of the progress window shown while a large queue is saved.
    QString Caption;

    int Count() const
    {
        return m_saved.element() ? int(m_saved.element()->children(QStringLiteral("Item")).size()) : 0;
    }
    void Clear() { m_saved = KeptElement(); }

    bool LoadFromXml(const XmlElement *element) { return m_saved.load(element); }
    void SaveToXml(XmlElement *element) const { m_saved.save(element, QStringLiteral("Queue")); }

private:
    KeptElement m_saved;
};
