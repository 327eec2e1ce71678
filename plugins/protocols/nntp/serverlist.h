#pragma once

#include <QByteArray>
#include <QString>

// One news server of the host's "NntpHosts" section.
struct NntpServerEntry
{
    QString name;
    QString address;
    quint16 port = 119;
    QString user;
    QString password;   // in clear, unscrambled
    QString file;       // the server's group-list file
};

// Reads and updates the "NntpHosts" section, given as XML text.
class NntpServerList
{
public:
    // The "Host" child whose "Name" equals name, ignoring case; the last one
    // wins when several match.
    static bool find(const QByteArray &xml, const QString &name, NntpServerEntry *entry);
    // The section with the "File" attribute of that server set; empty when
    // the section could not be read.
    static QByteArray withFile(const QByteArray &xml, const QString &name, const QString &file);
};
