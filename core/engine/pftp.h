#pragma once

#include "core/engine/project.h"

#include <QSet>

class TStartPoint;

// An FTP project: walks FTP folders from its start address down to the
// start point's depth. Each listing download reports its entries; the
// project records them in its files handler, queues the files that pass its
// filters and the sub-folders as further listings, each address once.
class TPFtp : public TSProject
{
    Q_OBJECT

public:
    // Handed to the project's FTP downloads as the value "proxy".
    QString Proxy;
    // The project's first start point, looked up on first use.
    TStartPoint *FirstStartPoint = nullptr;

    // Caps that end a walk through a link loop the link test cannot see or
    // a listing without end: folders deeper than this below the start are
    // not listed, and the walk takes at most this many entries.
    static constexpr qint32 MaxFolderDepth = 64;
    static constexpr int MaxEntries = 200000;

    QString TypeName() const override;
    void SetValue(TPluginDownload *download, const QString &name, const QString &value) override;
    void SaveToXml(XmlElement *element) const override;

    // Queues url at that level when the address is new to the project.
    void QueueUrl(const QString &url, qint32 level);
    TStartPoint *GetStartPoint();
    // Exports the listing in the form the file's extension names (".csv",
    // ".xml", ".htm", ".html"). False with error set for another extension,
    // a project without a files handler or a file that cannot be written.
    bool ExportList(const QString &fileName, QString *error = nullptr) const;

protected:
    bool LoadKindFromXml(const XmlElement *element) override;
    QStringList ExecuteProtocols() const override;
    bool AddStartLink(const QString &url) override;
    QStringList ProtocolValues(const QString &protocol) const override;
    bool Completing() override;

private:
    // The links handler's set of known addresses.
    bool addLink(const QString &url);
    bool recordEntry(const QString &url, TDateTime date, qint64 size);
    // Queues a listed file that passes the project's filters; name is the
    // file's name as listed.
    void queueFile(const QString &url, const QString &name, TDateTime date, qint64 size, qint32 level);
    // A listing that turned out to be a file: fetch it as one.
    void fileInsteadOfFolder(TPluginDownload *listing, const QString &url);
    // Remembers the local folders a listing of url will create.
    void noteFolders(const QString &url);
    void removeCreatedFolders();

    QSet<QString> m_createdFolders;
    int m_entryCount = 0;
    bool m_entriesCapLogged = false;
};
