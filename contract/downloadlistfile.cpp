/*
 * Keeps a plug-in's download list on disk as one XML file, plus a start record of single lines
 * appended as downloads begin. appendStart keeps one descriptor open on the record. save replaces
 * the list at once and drops the record when starts were recorded. read walks the list, then the
 * record, through the caller's row callback, counting rows across both. m_startsRecorded links
 * them: it starts true, so the first save also removes a record left by an earlier run.
 */
#include "contract/downloadlistfile.h"

#include "contract/pluginlibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

TDownloadListFile::TDownloadListFile(const QString &fileName)
    : m_fileName(fileName)
{
}

TDownloadListFile::~TDownloadListFile()
{
    closeStarts();
}

QString TDownloadListFile::listPath() const
{
    return QDir(PluginLibrary::GetProgramFolder()).filePath(m_fileName);
}

QString TDownloadListFile::startsPath() const
{
    return QDir(PluginLibrary::GetProgramFolder()).filePath(QFileInfo(m_fileName).completeBaseName()
                                                           + QStringLiteral(".starts"));
}

void TDownloadListFile::closeStarts()
{
    if (m_startsFd >= 0)
        ::close(m_startsFd);
    m_startsFd = -1;
}

bool TDownloadListFile::appendStart(const QByteArray &element, QString *error)
{
    const QString path = startsPath();
    // The program folder changed since the descriptor was opened: reopen at the new path.
    if (m_startsFd >= 0 && m_startsOpened != path)
        closeStarts();
    if (m_startsFd < 0) {
        // O_APPEND puts each line at the end and O_NOFOLLOW refuses a symbolic link at the path.
        // Mode 0600 applies only when the file is created.
        m_startsFd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                            0600);
        m_startsOpened = path;
        if (m_startsFd < 0) {
            *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    m_startsRecorded = true;
    const QByteArray line = element + '\n';
    // A short write counts as a failure; closing the descriptor makes the next call open the file
    // again.
    if (::write(m_startsFd, line.constData(), size_t(line.size())) == ssize_t(line.size()))
        return true;
    *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    closeStarts();
    return false;
}

bool TDownloadListFile::save(const QByteArray &document, QString *error, bool synced)
{
    if (!synced) {
        // mkostemp makes the file its owner's alone.
        QByteArray temporary = QFile::encodeName(listPath()) + ".XXXXXX";
        // The six X's become a unique name beside the list, so the rename below stays within one
        // folder.
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            *error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        {
            QFile file;
            if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                *error = file.errorString();
            } else if (file.write(document) != document.size() || !file.flush()) {
                *error = file.errorString();
            }
        }
        // Renamed only after a whole write: rename replaces the old list in one step, so a reader
        // finds either the old file or the new one.
        if (error->isEmpty() && ::rename(temporary.constData(), QFile::encodeName(listPath()).constData()) != 0)
            *error = QString::fromLocal8Bit(strerror(errno));
        if (!error->isEmpty()) {
            ::unlink(temporary.constData());
            return false;
        }
        // The record goes only once the list holding its rows is in place; a failed save returns
        // earlier and keeps it.
        if (std::exchange(m_startsRecorded, false)) {
            closeStarts();
            ::unlink(QFile::encodeName(startsPath()).constData());
        }
        return true;
    }
    QSaveFile file(listPath());
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // QSaveFile writes a temporary file and commit renames it over the list; the old list stays
    // when either step fails.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(document) != document.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    if (std::exchange(m_startsRecorded, false)) {
        closeStarts();
        ::unlink(QFile::encodeName(startsPath()).constData());
    }
    return true;
}

QStringList TDownloadListFile::read(const Row &row, QString *listDamage)
{
    QStringList problems;
    int rows = 0;
    // One row counter serves both passes, so MaxRows bounds the list and the record together. With
    // 99,990 rows in the list, the record's eleventh row stops the read.
    for (const bool starts : {false, true}) {
        const QString problem = readOne(starts ? startsPath() : listPath(), starts, row, &rows);
        if (problem.isEmpty())
            continue;
        problems.append(problem);
        if (!starts && listDamage)
            *listDamage = problem;
    }
    return problems;
}

QString TDownloadListFile::readOne(const QString &path, bool starts, const Row &row, int *rows)
{
    QFile file(path);
    // No file is no problem: there may be no list yet, or no start since the last save.
    if (!file.exists())
        return {};
    if (file.size() > MaxFileSize)
        return QStringLiteral("Download list too large, not read: ") + path;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the download list ") + path + QStringLiteral(": ") + file.errorString();
    QXmlStreamReader reader;
    // The start record is a row of elements: read as the list's children.
    if (starts)
        reader.addData(QByteArrayLiteral("<Downloads>") + file.readAll() + QByteArrayLiteral("</Downloads>"));
    else
        reader.setDevice(&file);
    if (!reader.readNextStartElement() || reader.name().compare(QLatin1String("Downloads"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Unreadable download list ") + path;
    while (reader.readNextStartElement()) {
        if (reader.name().compare(QLatin1String("Download"), Qt::CaseInsensitive) != 0) {
            reader.skipCurrentElement();
            continue;
        }
        if (++*rows > MaxRows)
            return QStringLiteral("More than %1 downloads in the list; the rest not read: ").arg(MaxRows) + path;
        row(reader, starts);
    }
    // A kill in the middle of a line leaves the last start cut short: the
    // lines before it are whole and count.
    if (reader.hasError())
        return QStringLiteral("Broken download list (") + reader.errorString() + QStringLiteral("): ") + path;
    return {};
}
