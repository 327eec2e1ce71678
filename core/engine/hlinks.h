#pragma once

#include "contract/records.h"
#include "core/engine/handler.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QBuffer;

// The links of one analysed page that its saved copy will point at local
// files instead: as written in the page and as absolute addresses, index for
// index. Each analysis has lists of its own. Lookups of the written form
// ignore letter case and are hashed.
class TRewriteLinks
{
public:
    // fileName is the local name of local's address when the caller has it
    // already; left empty, the page's download is asked for it.
    void Append(const QString &raw, const QString &local, const QString &fileName = QString());
    // The first entry written as raw, ignoring case; -1 when none.
    int IndexOfRaw(const QString &raw) const;
    int Count() const { return int(m_raw.size()); }
    QString Raw(int index) const { return m_raw.value(index); }
    QString Local(int index) const { return m_local.value(index); }
    QString FileName(int index) const { return m_fileName.value(index); }

private:
    QStringList m_raw;
    QStringList m_local;
    QStringList m_fileName;
    QHash<QString, int> m_rawIndex;  // lower-cased raw -> first index
};

// The handler that makes a web project crawl: reads each fetched page,
// script, style sheet or Flash file of the project, collects the addresses
// it refers to, lets the user confirm them when the project asks for it and
// hands each one to the project's link rule (TPWeb::AddLink). It also keeps
// every address the project already knows, by a key under which the http and
// ftp forms of a host, with or without "www." and a final "/", are one.
//
// Reading a page runs the parser on a worker thread while this thread keeps
// serving events, so another content of the same project may be analysed
// meanwhile. Each such pass keeps its own download, content and links; the
// project is held so that it is not freed under a waiting pass.
class TSHLinks : public TSHandler
{
public:
    // Parse modes.
    enum { ModeNone = 0, ModeHtml = 1, ModeFlash = 2, ModeScript = 3, ModeStyle = 4 };

    explicit TSHLinks(TSProject *project);
    ~TSHLinks() override;

    // The parse mode of the content under examination.
    int Mode = ModeNone;

    void Process() override;
    bool LoadFromXml(const XmlElement *element) override;
    void SaveToXml(XmlElement *element) const override;
    void WriteXml(XmlWriter &writer) const override;

    // Records the trimmed address unless one with the same key is known;
    // true when it was new.
    bool AddLink(const QString &address);
    bool Contains(const QString &address) const;
    // The known links in the order they were added: Text is the address as
    // added, Url its key.
    int Count() const { return int(m_addresses.size()); }
    TLink GetItem(int index) const;
    static QString LinkKey(const QString &address);

    // Writes the known links as the "DOWNLOADS" page (".html"), an XML list
    // (".xml") or one address per line. False with error set when the file
    // cannot be written.
    bool Export(const QString &fileName, QString *error = nullptr) const;

    // The parse mode for a download and its content: by the extension of its
    // local file, else HTML when the content starts with a tag. Only http
    // and https downloads are read.
    static int ChooseMode(const TPluginDownload *download, const QByteArray &content);
    // The addresses a Flash file holds as NUL-ended strings.
    static QStringList ScanFlash(const QByteArray &content);

    // Lets the user confirm the links found on page; on OK the unticked
    // ones are removed, otherwise all of them.
    void ConfirmLinks(QStringList &links, const TPluginDownload *page) const;

    // Points the links of a saved page at the local copies: every value in
    // content written as one of links' raw forms becomes the path, relative
    // to localFile, of the file page's protocol plug-in stores its absolute
    // address in. Nothing happens when localFile does not exist. content is
    // replaced by the result and rewound.
    void RewriteLinks(QBuffer &content, const QString &localFile, TPluginDownload *page,
                      const TRewriteLinks &links);
    // The link from the saved page localFile to the local file target, as
    // written in the page: relative, and never read as an address of its
    // own (a first folder such as "mailto:x" gets a leading "./").
    static QString LocalReference(const QString &localFile, const QString &target);

private:
    // The links of content, read by the parser on a worker thread while
    // events are served.
    static QStringList parseWaiting(int mode, const QByteArray &content);
    void append(const QString &address, const QString &key);

    // A crawl knows every address it met, so each costs only its text, which
    // the queue, the downloads and the history share, and one slot of the
    // index. Keys are not kept: a slot holds part of its key's hash, and a
    // match is confirmed by working the key out again.
    QStringList m_addresses;
    struct Slot
    {
        quint32 hash = 0;
        qint32 index = -1;  // into m_addresses; -1: free
    };
    // Open addressing, a power of two in size, at most half full.
    std::vector<Slot> m_index;
    int m_indexed = 0;

    // The index of the first known link with that key; -1 when none.
    int find(const QString &key, quint32 hash) const;
    // Puts slot in the first free place from its own.
    void place(Slot slot);
};
