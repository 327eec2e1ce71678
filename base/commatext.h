#pragma once

#include <QString>
#include <QStringList>

// The comma text that settings, project files and several dialogs store
// lists in: entries are separated by commas, and blanks or control
// characters outside double quotes also separate. An entry that holds a
// blank, a control character, a comma or a double quote is written inside
// double quotes with its own quotes doubled. An empty entry between commas
// survives a round trip; a list of one empty entry is written as "".
namespace CommaText {
QString join(const QStringList &entries);
QStringList split(const QString &text);
} // namespace CommaText
