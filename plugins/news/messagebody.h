#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace NewsRover {

// A file carried inside a message body.
struct TBodyFile
{
    QString Name;  // a base name only
    QByteArray Data;
};

// A message body as the protocol plug-in hands it over: text lines, and
// files between a "//FILE=name" line and the next "//END".
struct TMessageBody
{
    QStringList Lines;  // trimmed
    QList<TBodyFile> Files;

    // Splits text. A file's bytes run from the line after its "//FILE="
    // line to the next "//END" found anywhere (the end of the text when
    // none), less exactly one CRLF or LF before the marker; reading goes
    // on after the marker. Files whose name has no usable base name ("",
    // ".", "..") are left out.
    static TMessageBody Parse(const QByteArray &text);
    // The base name of a name from a message; empty when refused.
    static QString SafeName(const QString &name);
    // A line as HTML, with the addresses it holds as links.
    static QString LinkedLine(const QString &line);
    // Whether a clicked address may be opened.
    static bool MayOpen(const QString &url);
};

} // namespace NewsRover
