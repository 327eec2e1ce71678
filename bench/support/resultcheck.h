#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What a program left on disk, for checking one result against another.
namespace ResultCheck {

// Every regular file below folder: its path relative to folder, and its size.
QMap<QString, qint64> filesBelow(const QString &folder);

// The first folder below root (root included, at most depth levels down)
// with that name; empty when there is none.
QString findFolder(const QString &root, const QString &name, int depth = 4);

// The SHA-256 of a file's content; empty when it cannot be read.
QByteArray sha256(const QString &fileName);

// Empty when both hold the same names; otherwise a short text on the first
// differences.
QString compareNames(const QMap<QString, qint64> &ours, const QMap<QString, qint64> &expected);

} // namespace ResultCheck
