#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The program's log file: opened once at start, appended to, and never a
// reason to stop: every failure to open or write is ignored. Written from
// the user-interface thread only.
namespace LogFile {
// Opens fileName for appending, creating it when missing.
void open(const QString &fileName);
void close();
bool isOpen();
QString fileName();
// Appends text and a line end, with one write to the file, so the line
// is there for readers at once and survives a crash.
void writeLine(const QString &text);
// The same with prefix (UTF-8) before the text.
void writeLine(const QByteArray &prefix, QStringView text);

// The log name of the running program: its file name with ".log", in the
// program folder.
QString defaultFileName();

// Text made safe for one log line: control characters become escapes and
// the login part of addresses ("user:password@") is masked.
QString safeText(const QString &text);
} // namespace LogFile
