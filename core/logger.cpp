/*
 * Decides for each line whether the settings want it, masks it with LogFile::safeText and writes
 * it behind a time stamp that is formatted once per second. Until ReleaseHeld runs, lines that are
 * not wanted are held with their second instead of dropped. Once the settings are read, these
 * lines are judged again and written with the time they were logged. AppException builds one
 * multi-line entry from the exception's type, its message and the Sender's chains of object names
 * and classes.
 */
#include "core/logger.h"

#include "core/logfile.h"
#include "core/options.h"

#include <QDateTime>
#include <QLocale>
#include <QMetaObject>
#include <QObject>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

QString demangledName(const std::type_info &type)
{
    int status = 0;
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails, the raw type name is used. std::free does nothing on a null pointer.
    const QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

} // namespace

TSLogger::TSLogger(std::function<const TOptions *()> settings) : m_settings(std::move(settings)) {}

// A line is held only while the settings are unread and fewer than MaxHeldLogLines wait. Any
// further lines before ReleaseHeld are lost.
void TSLogger::Log(const QString &Text, bool Detail)
{
    // Masking runs a pattern over the text: only for a line that is written.
    if (logWanted(Detail))
        writeLogLine(LogFile::safeText(Text));
    else if (!m_logSettingsRead && m_heldLog.size() < MaxHeldLogLines)
        m_heldLog.push_back({QDateTime::currentMSecsSinceEpoch() / 1000, Detail, Text});
}

void TSLogger::ReleaseHeld()
{
    // Set first, so that from here on Log drops unwanted lines instead of holding them.
    m_logSettingsRead = true;
    for (const HeldLogLine &line : m_heldLog) {
        if (logWanted(line.detail))
            writeLogLine(LogFile::safeText(line.text), line.second);
    }
    m_heldLog.clear();
    // Frees the held buffer, since nothing is held again.
    m_heldLog.shrink_to_fit();
}

bool TSLogger::logWanted(bool detail) const
{
    const TOptions *Options = m_settings ? m_settings() : nullptr;
    // Missing settings or UseLog off mean no line at all. With UseLog on, a detail line also needs
    // DetailLog.
    if (!Options || !Options->GetBool(optUseLog))
        return false;
    return !detail || Options->GetBool(optDetailLog);
}

void TSLogger::writeLogLine(const QString &safeText)
{
    writeLogLine(safeText, QDateTime::currentMSecsSinceEpoch() / 1000);
}

void TSLogger::writeLogLine(const QString &safeText, qint64 second)
{
    // Lines in the same second reuse m_logStamp. The start value -1 makes the first line always
    // format one.
    if (second != m_logStampSecond) {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        m_logStamp = (QLatin1Char('[') + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                      + locale.toString(now.time(), QLocale::LongFormat) + QStringLiteral("] "))
                         .toUtf8();
        m_logStampSecond = second;
    }
    LogFile::writeLine(m_logStamp, safeText);
}

void TSLogger::AppException(QObject *Sender, const std::exception &E)
{
    const QString indent(5, QLatin1Char(' '));
    QString text = QStringLiteral("EXCEPTION: ") + LogFile::safeText(demangledName(typeid(E)))
                   + QStringLiteral(" => ") + LogFile::safeText(QString::fromUtf8(E.what()));
    if (Sender) {
        QString components;
        for (const QObject *o = Sender; o; o = o->parent())
            components += LogFile::safeText(o->objectName()) + QLatin1Char(' ');
        text += QLatin1Char('\n') + indent + components;
    }
    QString classes;
    // Walks from the Sender's most derived class up to QObject. With no Sender the class line
    // stays empty but is still written.
    for (const QMetaObject *m = Sender ? Sender->metaObject() : nullptr; m; m = m->superClass())
        classes += QString::fromLatin1(m->className()) + QLatin1Char(' ');
    text += QLatin1Char('\n') + indent + classes;
    // Only the normal-line setting decides here, and an exception line is never held.
    if (logWanted(false))
        writeLogLine(text);
}
