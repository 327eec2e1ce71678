#pragma once

#include "core/xmldocument.h"

#include <QString>

#include <memory>

// A stored element kept as read and written back under its name, for the
// parts of a project file whose readers are still stand-ins.
class KeptElement
{
public:
    bool load(const XmlElement *element)
    {
        if (!element)
            return false;
        m_saved = element->clone();
        return true;
    }

    void save(XmlElement *element, const QString &name) const
    {
        if (m_saved)
            element->assign(*m_saved);
        element->setName(name);
    }

    const XmlElement *element() const { return m_saved.get(); }

private:
    std::unique_ptr<XmlElement> m_saved;
};
