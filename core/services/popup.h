#pragma once

#include "core/engine/keptelement.h"

// Stand-in until the pop-up killer lands: keeps the stored "Popups" element
// as read, so the settings document keeps it through a load and a save.
class TSPopup
{
public:
    TSPopup();
    ~TSPopup();

    bool LoadFromXml(const XmlElement *element) { return m_saved.load(element); }
    void SaveToXml(XmlElement *element) const { m_saved.save(element, QStringLiteral("Popups")); }

private:
    KeptElement m_saved;
};
