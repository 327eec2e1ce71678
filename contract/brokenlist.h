#pragma once

#include <QString>

class QObject;
class TDownloadTexts;

// A protocol plug-in's saved list of downloads that could not be read
// whole: the plug-in goes on with what it read and will write the list
// again, so the file as it was is kept beside it (BrokenFile), the log
// gets one line through log, and the user one message once the program's
// windows run, in the language then in use. context: an object of the
// plug-in that lives as long as texts; the message is dropped with it.
namespace BrokenList {

// Keeps the copy and returns the line for the log.
QString keep(const QString &fileName, const QString &reason, QString *copy);

// The message for the user, from the plug-in's texts.
QString message(const TDownloadTexts &texts, const QString &fileName, const QString &reason, const QString &copy);

// Shows message(...) in a box, not modal, once the event loop runs; the box
// goes with context at the latest.
void tell(QObject *context, const TDownloadTexts &texts, const QString &fileName, const QString &reason,
          const QString &copy);

} // namespace BrokenList
