#pragma once

#include "ui/forms/sform.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <memory>

class QIODevice;
class QThread;
class TPluginDownload;
class TZrProgression;
class XmlElement;

namespace Ui {
class TfoResume;
}

// What a scan of a partial file found.
struct TResumeScan
{
    struct Stretch
    {
        qint64 Start = 0;
        qint64 Length = 0;
        int Id = 0;  // 0 an empty part, 1 data
    };
    qint64 Size = 0;             // bytes read
    QList<Stretch> Parts;        // the empty parts, in file order
    QList<Stretch> Painted;      // what the map shows, in the order closed
    bool Failed = false;         // the file could not be read to its end
    bool Cancelled = false;
    QString Error;
};

// "Resume Download": a partly downloaded file is scanned for the runs of
// zero bytes that segmented downloaders leave where parts are still
// missing; with the file's address it becomes a download that fetches
// only those parts. The scan runs on a worker thread, so the window keeps
// answering on large files.
class TfoResume : public TSForm
{
    Q_OBJECT

public:
    explicit TfoResume(QWidget *parent = nullptr);
    ~TfoResume() override;

    // The main window's resume command: the window, modally; on OK the
    // download is added and a start pass runs. True when one was added.
    static bool ResumeTool();

    TZrProgression *Map() const { return m_map; }
    qint64 FileSize() const { return m_fileSize; }
    XmlElement *State() const { return m_state.get(); }
    int PartCount() const { return m_partCount; }
    bool Scanning() const { return m_thread != nullptr; }
    // The state last handed to a download.
    QByteArray StateXml() const { return m_stateXml; }

    // Scans the file, or any device read from its start (tests hand in
    // broken ones); the answer comes with scanFinished().
    void ScanFile(const QString &fileName);
    void ScanDevice(std::unique_ptr<QIODevice> device, qint64 size);

    // Adds the download for the address and hands it the state; null when
    // no download could be made. A download of the list whose map the
    // holes came from gives way to it, so that one download fills the file.
    TPluginDownload *CreateDownload();

    // The download of the program's lists that owns fileName and is not
    // running, and the holes its map of the file records (sorted, apart);
    // null when none keeps a map of that file as long as it is now.
    static TPluginDownload *RecordedOwner(const QString &fileName, QList<QPair<qint64, qint64>> *holes);

    // The map's bytes per block for a file: the smallest power of two from
    // 1024 on that leaves fewer than 1030 blocks.
    static qint64 ScaleFor(qint64 size);
    // The scan itself; stops early when cancel turns true.
    static TResumeScan Scan(QIODevice &device, const std::atomic<bool> *cancel = nullptr);

    // A zero run this long or longer is a part still to fetch.
    static constexpr qint64 MinEmptyPart = 10241;
    // Downloads asked of one plug-in, and holes taken from one map, at most.
    static constexpr qint32 MaxListedDownloads = 1 << 20;
    static constexpr qsizetype MaxRecordedHoles = 100000;
    static constexpr qint64 ScanBufferBytes = 4 * 1024 * 1024;

signals:
    void scanFinished();

private slots:
    void FileButtonClick();
    void OkButtonClick();

private:
    void ScanDone();
    void stopScan();
    // Shows the holes a download's map records in place of a scan.
    void ShowRecorded(qint64 size, const QList<QPair<qint64, qint64>> &holes);

    std::unique_ptr<Ui::TfoResume> ui;
    TZrProgression *m_map = nullptr;
    std::unique_ptr<XmlElement> m_state;
    qint64 m_fileSize = 0;
    int m_partCount = 0;
    QByteArray m_stateXml;
    // The file whose holes came from a download's map.
    QString m_recordedFile;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<TResumeScan> m_result;
};
