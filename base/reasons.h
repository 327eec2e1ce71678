#pragma once

#include <QList>
#include <QString>

#include <utility>

// Reasons for a failure that the building blocks below the core put into
// their messages (a broken XML file, a file the system refused), so that
// they read in the program's language: each is a text variable, English at
// first, that the core registers with the language files under its key.
namespace Reasons {

// Every reason text as (key, variable), in a fixed order.
QList<std::pair<QString, QString *>> all();

// Each "%s" of text takes the next argument.
QString fill(const QString &text, const QStringList &arguments);

// Why an XML text did not read: where, and what the parser found (its
// status, numbered as pugixml numbers them); fallback when the status has
// no text of its own.
QString xmlParse(qint64 offset, int status, const QString &fallback);
QString xmlNoRoot();
QString xmlTooDeep();
QString cannotOpen(const QString &fileName, const QString &why);
QString tooLarge(const QString &fileName);
QString cannotWrite(const QString &fileName, const QString &why);

// The system's reason (as Qt words it for a file, "Permission denied") in
// the program's language; a reason without a text of its own stays as it is.
QString system(const QString &text);

} // namespace Reasons
