#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

// Group-list files as the news plug-in writes them: per group a post count
// (signed 32 bits), the name's length (16 bits) and the name, little-endian.
inline QByteArray groupListRecord(const QString &name, qint32 posts)
{
    const QByteArray bytes = name.toUtf8();
    QByteArray record(6, '\0');
    qToLittleEndian<qint32>(posts, record.data());
    qToLittleEndian<quint16>(quint16(bytes.size()), record.data() + 4);
    return record + bytes;
}

inline QByteArray groupListBytes(const QList<QPair<QString, qint32>> &groups)
{
    QByteArray data;
    for (const auto &[name, posts] : groups)
        data += groupListRecord(name, posts);
    return data;
}

inline bool writeGroupList(const QString &fileName, const QByteArray &data)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}
