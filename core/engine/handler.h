#pragma once

#include <QBuffer>
#include <QString>

#include <memory>

class QIODevice;
class TPluginDownload;
class TSProject;
class XmlElement;
class XmlWriter;

// Examines what a project fetches. The project hands every finished
// download's content to each of its handlers; the kinds (links, e-mail
// addresses, news links, FTP listings) keep what they harvest in the
// project file.
class TSHandler
{
public:
    TSHandler(TSProject *project, const QString &className);
    virtual ~TSHandler();

    TSHandler(const TSHandler &) = delete;
    TSHandler &operator=(const TSHandler &) = delete;

    // The download whose content is examined; set by the project before
    // each content and cleared when that content is done, so it never
    // outlives the download.
    TPluginDownload *Download = nullptr;
    TSProject *Project = nullptr;
    // The content under examination, read from its start.
    std::unique_ptr<QBuffer> Content;

    // Content examined per call; the rest of a larger stream or file is left out.
    static constexpr qint64 MaxContentSize = qint64(64) * 1024 * 1024;

    QString ClassName() const { return m_className; }

    // Examines Content.
    virtual void Process() = 0;
    // Examines a whole file; errors are ignored.
    virtual void ProcessFile(const QString &fileName);
    // Copies the stream from its start into Content and examines it unless
    // it is empty; errors are ignored. Content stays until the next one.
    virtual void ProcessStream(QIODevice *stream);
    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;
    // The element SaveToXml fills (a "Handler" element it renames), written
    // out; a handler with a long harvest writes it one item at a time.
    virtual void WriteXml(XmlWriter &writer) const;

    // The stored element name of a handler class, and back; empty for
    // unknown names.
    static QString ElementName(const QString &className);
    static QString ClassNameOf(const QString &elementName);
    // A handler of that class for the project; null for an unknown class.
    static std::unique_ptr<TSHandler> Create(const QString &className, TSProject *project);

protected:
    // Content := up to MaxContentSize bytes of device, rewound.
    void readContent(QIODevice *device);
    // Process with every error swallowed, then the download is forgotten.
    void processSafely();
    void log(const QString &text) const;

private:
    QString m_className;
};
