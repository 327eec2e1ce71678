#pragma once

#include "core/engine/keptelement.h"

#include <QIcon>

// Stand-in until skins land: the tray icons and the tray state the
// controller's tray update reads and writes, and the stored "Skins" element
// kept as read.
class TSkins
{
public:
    TSkins() = default;
    ~TSkins() = default;

    int TrayState = 0;
    QIcon TrayOn;
    QIcon TrayPopup;
    QIcon TrayOff;
    // Per-download tray icon skin: a folder under "Skins/Downloads/"; empty
    // means the built-in images.
    QString Down;

    bool LoadFromXml(const XmlElement *element) { return m_saved.load(element); }
    void SaveToXml(XmlElement *element) const { m_saved.save(element, QStringLiteral("Skins")); }

private:
    KeptElement m_saved;
};
