#pragma once

#include <QString>

class TSucker;
class XmlElement;

// The settings document "Options.xml": every owner of the controller reads
// its part of it, in a fixed order, and writes it back. Loading happens
// once, at start-up; a file that does not read is set aside beside it and
// the program starts with defaults. Every write replaces the whole file,
// private to the user; SaveProjects also writes every open project's own
// file. Owned by the controller.
class TSOptionsDocument
{
public:
    explicit TSOptionsDocument(TSucker &owner);

    TSOptionsDocument(const TSOptionsDocument &) = delete;
    TSOptionsDocument &operator=(const TSOptionsDocument &) = delete;

    void LoadFromFile(const QString &FileName);
    void LoadOptions(const XmlElement *Root);
    void SaveOptions(XmlElement *Root, bool SaveProjects);
    bool SaveToFile(const QString &FileName, bool SaveProjects);
    // Writes program folder + "Options.xml" with the projects; does nothing
    // before the settings were loaded, so that an early exit never puts
    // defaults over the user's settings.
    void Save();
    // The name a settings document that does not read is kept under.
    static QString BrokenOptionsName(const QString &FileName);

private:
    void setBrokenOptionsAside(const QString &fileName, const QString &error);
    void applyFirstLaunch();

    TSucker &m_owner;
};
