#pragma once

#include "core/engine/keptelement.h"

#include <QString>

#include <memory>

class TSProject;

// Stand-in until the content handlers land: a handler known by its class
// name ("TSHLinks", "TSHEmail", "TSHNewsLinks", "TSHFiles") that keeps its
// stored element as read, so harvested data survives a load and a save.
class TSHandler
{
public:
    TSHandler(TSProject *project, const QString &className) : Project(project), m_className(className) {}
    virtual ~TSHandler() = default;

    TSProject *Project = nullptr;

    QString ClassName() const { return m_className; }

    virtual bool LoadFromXml(const XmlElement *element)
    {
        m_saved.load(element);
        return true;
    }
    // The element is named after the handler's stored form.
    virtual void SaveToXml(XmlElement *element) const { m_saved.save(element, ElementName(m_className)); }

    // The stored element name of a handler class, and back; empty for
    // unknown names.
    static QString ElementName(const QString &className);
    static QString ClassNameOf(const QString &elementName);
    // A handler of that class for the project; null for an unknown class.
    static std::unique_ptr<TSHandler> Create(const QString &className, TSProject *project);

private:
    QString m_className;
    KeptElement m_saved;
};
