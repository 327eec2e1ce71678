#pragma once

#include "common/programcopy.h"
#include "support/measuredrun.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

// The built program as a person runs it, measured: a copy of its own (see
// ProgramCopy) with the HTTP plug-in and the languages, its windows shown
// offscreen (or on an X server). The user's folders are the same for every
// run, as one person's are, so only the first start is a first launch;
// warmUp() makes that one outside the measured runs.
class ProgramRun
{
public:
    explicit ProgramRun(const QByteArray &display = QByteArray());

    bool installed() const;

    // A fresh program folder for the next run, the plug-in and the
    // languages kept: Options.xml with the program's defaults but for the
    // quiet settings of a test copy (the log as by default, without the
    // detail lines, unless elements set DetailLog), followed by elements. False with error
    // set when something could not be written.
    bool prepare(const QString &elements, QString *error);
    QString filePath(const QString &name) const { return m_copy.filePath(name); }
    QString downloads() const { return m_copy.downloads(); }
    const ProgramCopy &copy() const { return m_copy; }

    QString logFile() const { return m_copy.filePath(QStringLiteral("sivano.log")); }

    // One start with arguments, timed from the start of the process until
    // done() holds (see RunOptions); the program then leaves as at a
    // log-out.
    MeasuredRun run(const std::function<bool()> &done, int timeoutSeconds, const QStringList &arguments = {}) const;
    // One start that is not measured, the first launch of this user, until
    // the program answers on its instance channel. False with error set
    // when it did not come up and leave cleanly.
    bool warmUp(QString *error);

private:
    ProgramCopy m_copy;
    bool m_installed = false;
};

// Follows a growing text file (the program's log) and counts the lines that
// hold a text; cheap enough to be asked every few milliseconds.
class LineCounter
{
public:
    LineCounter(const QString &fileName, const QByteArray &text) : m_file(fileName), m_text(text) {}
    // Lines seen so far; the file is read on from where it was last read.
    int count();

private:
    QFile m_file;
    QByteArray m_text;
    QByteArray m_partial;
    int m_count = 0;
};
