#pragma once

#include <QString>
#include <QStringList>

// The addresses in text the user pastes: lines that are addresses, and the
// href values of lines that hold links.
namespace UrlPaste {

// Pasted text beyond this many characters is not read.
inline constexpr qsizetype MaxTextChars = 1024 * 1024;

// Each line of text, from the first: a trimmed line that begins with
// "http://", "https://" or "ftp://" (any case) is kept as it is, duplicates
// included; otherwise the value of its first "href=" is kept unless an
// equal one (ignoring case) is held already. A quoted value ends at its
// closing quote, an unquoted one before ">"; a value without an end gives
// nothing, as does any other line.
QStringList addresses(const QString &text);

// The value of the first "href=" in line; empty when it has none or it
// has no end.
QString hrefValue(const QString &line);

// The add-URLs text for several addresses: "$" and the comma text of the
// referring page followed by the addresses.
QString addUrlsText(const QString &referer, const QStringList &urls);

} // namespace UrlPaste
