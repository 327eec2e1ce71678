#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>

class QIODevice;
class XmlElement;

// What a project did since its file was last written whole, kept in a short
// file beside it ("<project file>.journal"): one element a line, appended
// as it happens, read when the project opens and removed by the next whole
// write. A crawl finishes many files a second: lines are gathered and
// written together, at most FlushMs after the first of them, so a kill
// loses at most that much. The file is only ever appended to; a line a
// kill cut short is skipped when it is read.
class TProjectJournal
{
public:
    TProjectJournal();
    ~TProjectJournal();

    TProjectJournal(const TProjectJournal &) = delete;
    TProjectJournal &operator=(const TProjectJournal &) = delete;

    // The longest a line waits in memory.
    static constexpr int FlushMs = 200;
    // Gathered lines are written once they reach this size.
    static constexpr qsizetype FlushBytes = 64 * 1024;
    // Past this size the project writes its file whole instead.
    static constexpr qint64 WholeSaveBytes = 16 * 1024 * 1024;
    // What is read of a journal at most, and of one line.
    static constexpr qint64 MaxReadBytes = 64 * 1024 * 1024;
    static constexpr qint64 MaxLineBytes = 1024 * 1024;

    static QString PathFor(const QString &projectFile);

    // The project file the journal lies beside; empty: nothing is kept.
    void SetProjectFile(const QString &projectFile);
    // Keeps one record (an element without children or with children of
    // its own, written on one line).
    void Append(const XmlElement &record);
    // A record of attributes written as they come, for the records a crawl
    // makes for each file and link: Begin, the attributes, End.
    void Begin(const char *name);
    void Text(const char *name, const QString &value);
    void Number(const char *name, qint64 value);
    void End();
    // Makes sure the file exists, so that the next open knows the project
    // did not end cleanly.
    void Touch();
    // Writes what waits.
    void Flush();
    // The project file was written whole: what waits and the file go.
    void Discard();
    // Bytes appended to the file since it was last removed, and waiting.
    qint64 Size() const { return m_written + m_pending.size(); }
    // A write failed since the file was last removed: the project writes
    // its file whole instead.
    bool Failed() const { return m_failed; }

    // Each record of a journal in file order; lines that do not read as one
    // element are skipped, and reading stops after MaxReadBytes. Answers
    // the number of lines skipped, but for a last line without its line end
    // (a kill cut it short).
    static int ReadRecords(QIODevice *device, const std::function<void(const XmlElement &)> &take);

private:
    bool open();
    void close();

    QString m_path;
    QByteArray m_pending;
    qint64 m_written = 0;
    int m_fd = -1;
    bool m_failed = false;
    QTimer m_timer;
};
