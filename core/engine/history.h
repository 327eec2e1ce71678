#pragma once

#include "core/engine/keptelement.h"

#include <QString>

// Stand-in until the download history lands. Inside a project it keeps the
// stored "History" element as read, so a project file keeps its history
// through a load and a save.
class TSHistory
{
public:
    TSHistory() = default;
    ~TSHistory() = default;

    // Caption of the progress window shown while a large history is saved.
    QString Caption;

    bool LoadFromXml(const XmlElement *element) { return m_saved.load(element); }
    void SaveToXml(XmlElement *element) const { m_saved.save(element, QStringLiteral("History")); }

    // Adds an item filled from the saved file; the real history does it.
    void AddFromFile(const QString &) {}

private:
    KeptElement m_saved;
};
