#pragma once

#include "core/engine/keptelement.h"

// Stand-in until the hot keys land: keeps the stored "Shortcuts" element as
// read, so the settings document keeps it through a load and a save.
class TShortCuts
{
public:
    TShortCuts();
    ~TShortCuts();

    bool LoadFromXml(const XmlElement *element) { return m_saved.load(element); }
    void SaveToXml(XmlElement *element) const { m_saved.save(element, QStringLiteral("Shortcuts")); }

private:
    KeptElement m_saved;
};
