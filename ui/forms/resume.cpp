/*
 * Prepares a new download for a partly fetched file. The file's holes come either from a listed
 * download whose saved state maps the file, or from a worker-thread scan for long runs of zero
 * bytes. Both paths paint the map, id 0 for holes and id 1 for data, and rewrite the "Parts" child
 * of m_state, whose count enables "Ok". ScanDevice starts a scan, ScanDone publishes it on the GUI
 * thread, and stopScan cancels and joins one; a new scan, ShowRecorded and the destructor stop any
 * running scan first. After the dialog is accepted, CreateDownload turns m_state into a "Download"
 * state and loads it into a new download of the typed URL.
 */
#include "ui/forms/resume.h"

#include "base/reasons.h"

#include "base/xmldocument.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "core/plugins.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/chooser.h"
#include "ui/controls/zrprogression.h"

#include "ui_resume.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace {

// The first byte from i on that is not zero, or n.
qint64 firstNonZero(const char *data, qint64 i, qint64 n)
{
    // Goes byte by byte until data + i sits on an 8-byte boundary, so the word loop reads aligned
    // words; a non-zero byte found here is the answer at once.
    while (i < n && (reinterpret_cast<quintptr>(data + i) & 7)) {
        if (data[i])
            return i;
        ++i;
    }
    // Skips whole zero words, read through memcpy, and stops at the first word holding a non-zero
    // byte or when fewer than 8 bytes remain.
    while (i + 8 <= n) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word)
            break;
        i += 8;
    }
    // Finds the exact byte inside that word or in the short tail; the result is n when every
    // remaining byte is zero.
    while (i < n && !data[i])
        ++i;
    return i;
}

QString cleanFilePath(const QString &path)
{
    // Absolute and normalised, so two spellings of one path compare equal.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The holes of a download's saved state: its "Size" and the parts of
// "Parts" not deleted. False when the state keeps no such map or it does
// not hold together.
bool holesOfState(const QByteArray &state, qint64 *size, QList<QPair<qint64, qint64>> *holes)
{
    QXmlStreamReader reader(state);
    if (!reader.readNextStartElement() || reader.name().compare(QLatin1String("Download"), Qt::CaseInsensitive) != 0)
        return false;
    // ok stays false when the root has no "Size" attribute, so a missing size fails just as a bad
    // one does.
    bool ok = false;
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        if (attribute.name().compare(QLatin1String("Size"), Qt::CaseInsensitive) == 0)
            *size = attribute.value().toLongLong(&ok);
    if (!ok || *size <= 0)
        return false;
    holes->clear();
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name().compare(QLatin1String("Part"), Qt::CaseInsensitive) != 0)
            continue;
        QString start, length, deleted;
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            if (attribute.name().compare(QLatin1String("Start"), Qt::CaseInsensitive) == 0)
                start = attribute.value().toString();
            else if (attribute.name().compare(QLatin1String("Length"), Qt::CaseInsensitive) == 0)
                length = attribute.value().toString();
            else if (attribute.name().compare(QLatin1String("Deleted"), Qt::CaseInsensitive) == 0)
                deleted = attribute.value().toString();
        }
        // Both "1" and "-1" mark a deleted part; any other value, empty included, counts as a live
        // hole.
        if (deleted == QLatin1String("1") || deleted == QLatin1String("-1"))
            continue;
        bool okStart = false;
        bool okLength = false;
        const qint64 at = start.toLongLong(&okStart);
        const qint64 count = length.toLongLong(&okLength);
        // Each hole must lie inside the file: at > size - count is at + count > size without
        // overflow, so size 1000, start 900, length 200 gives 900 > 800 and is refused. A map with
        // more than MaxRecordedHoles holes is refused whole, not cut short.
        if (!okStart || !okLength || at < 0 || count <= 0 || at > *size - count
            || holes->size() >= TfoResume::MaxRecordedHoles)
            return false;
        holes->append({at, count});
    }
    // A parse error fails the whole map, and so does a map with no live hole.
    if (reader.hasError() || holes->isEmpty())
        return false;
    // After sorting by start, each hole must begin at or after the end of the one before:
    // (0,10),(10,5) passes, while (0,10),(9,5) fails.
    std::sort(holes->begin(), holes->end());
    for (qsizetype i = 1; i < holes->size(); ++i)
        if ((*holes)[i].first < (*holes)[i - 1].first + (*holes)[i - 1].second)
            return false;
    return true;
}

} // namespace

TfoResume::TfoResume(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoResume>())
    , m_state(std::make_unique<XmlElement>())
{
    ui->setupUi(this);
    SetHelpPage(QStringLiteral("Main_Resume"));
    m_map = new TZrProgression(this);
    m_map->setObjectName(QStringLiteral("Map"));
    m_map->AddColor(TZrProgression::ColorFromBgr(0x8000));
    m_map->AddColor(TZrProgression::ColorFromBgr(0xFF));
    ui->MapLayout->addWidget(m_map);
    ui->UrlEdit->setMinimumWidth(380);
    connect(ui->FileButton, &QToolButton::clicked, this, &TfoResume::FileButtonClick);
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoResume::OkButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TfoResume::~TfoResume()
{
    // Joins and deletes any running scan thread, which has no parent to do so.
    stopScan();
}

bool TfoResume::ResumeTool()
{
    TfoResume window;
    if (window.exec() != QDialog::Accepted)
        return false;
    // The form still holds the scanned state here, so the download is built before window goes out
    // of scope; downloads are started whether or not one was added.
    TPluginDownload *download = window.CreateDownload();
    if (Sucker)
        Sucker->StartDownloads();
    return download != nullptr;
}

qint64 TfoResume::ScaleFor(qint64 size)
{
    // Doubles a 1 KiB unit until the size is under 1030 units: 1,054,720 bytes is exactly 1030
    // KiB, so the scale becomes 2048 and gives 515 units. Any size below 1030 KiB, zero included,
    // keeps 1024.
    qint64 scale = 1024;
    while (size / scale >= 1030)
        scale *= 2;
    return scale;
}

// --- Scan ------------------------------------------------------------------------

TResumeScan TfoResume::Scan(QIODevice &device, const std::atomic<bool> *cancel)
{
    TResumeScan result;
    // Stretches of zero length are dropped, so a file that starts or ends with zeros gets no empty
    // data stretch.
    auto paint = [&result](qint64 start, qint64 length, int id) {
        if (length <= 0)
            return;
        // Neighbouring data stretches are painted as one: same colour, and
        // nothing was painted between them.
        if (id == 1 && !result.Painted.isEmpty()) {
            TResumeScan::Stretch &last = result.Painted.last();
            if (last.Id == 1 && last.Start + last.Length == start) {
                last.Length += length;
                return;
            }
        }
        result.Painted.append({start, length, id});
    };
    // Ends a zero run. A run of MinEmptyPart bytes or more is both listed as a hole and painted as
    // one; a shorter run is painted as data and merges with its neighbours. For 10 data bytes, 3
    // zeros and 5 data bytes: paint(0,10,1), then, if 3 < MinEmptyPart, (10,3,1) merges into
    // (0,13,1), and the tail makes it (0,18,1).
    auto closeRun = [&](qint64 start, qint64 length) {
        if (length >= MinEmptyPart) {
            result.Parts.append({start, length, 0});
            paint(start, length, 0);
        } else {
            paint(start, length, 1);
        }
    };

    QByteArray buffer(ScanBufferBytes, Qt::Uninitialized);
    qint64 total = 0;
    // stretchStart and inZeros are absolute and carry across reads, so a zero run split between
    // two chunks is still one run.
    qint64 stretchStart = 0;
    bool inZeros = false;
    for (;;) {
        // Cancellation is checked only between reads.
        if (cancel && cancel->load()) {
            result.Cancelled = true;
            return result;
        }
        const qint64 n = device.read(buffer.data(), buffer.size());
        // On a read error, the stretches found so far stay in the result, and Size counts only the
        // bytes read.
        if (n < 0) {
            result.Failed = true;
            result.Error = Reasons::system(device.errorString());
            break;
        }
        if (n == 0)
            break;
        const char *data = buffer.constData();
        qint64 i = 0;
        while (i < n) {
            if (!inZeros) {
                // Looks for the start of a zero run in this chunk; finding none means the data
                // stretch goes on into the next read.
                const void *zero = std::memchr(data + i, 0, size_t(n - i));
                if (!zero)
                    break;
                // at is an absolute offset; subtracting total turns it back into an index in the
                // chunk.
                const qint64 at = total + (static_cast<const char *>(zero) - data);
                paint(stretchStart, at - stretchStart, 1);
                inZeros = true;
                stretchStart = at;
                i = at - total;
            } else {
                // Looks for the end of the run; j == n means the chunk ends in zeros and the run
                // goes on.
                const qint64 j = firstNonZero(data, i, n);
                if (j == n)
                    break;
                closeRun(stretchStart, total + j - stretchStart);
                inZeros = false;
                stretchStart = total + j;
                i = j;
            }
        }
        total += n;
    }
    result.Size = total;
    // What was not read is never declared present.
    if (result.Failed)
        return result;
    // At end of input the open stretch is closed, so a trailing zero run can still become a hole;
    // an empty device paints nothing.
    if (inZeros)
        closeRun(stretchStart, total - stretchStart);
    else
        paint(stretchStart, total - stretchStart, 1);
    return result;
}

void TfoResume::FileButtonClick()
{
    // No caption of our own: the file box names itself in the language of
    // Qt's texts, as its buttons are, where ours would stay English.
    FileRequest request;
    // The file box opens at the current file's folder with its name filled in; an empty field
    // leaves the request as it is.
    const QString current = ui->FileEdit->text();
    if (!current.isEmpty()) {
        request.Folder = QFileInfo(current).path();
        request.FileName = QFileInfo(current).fileName();
    }
    const QString chosen = Chooser::current().openFile(this, request);
    // Cancelling the file box keeps the current file and its map.
    if (chosen.isEmpty())
        return;
    ui->FileEdit->setText(chosen);
    ScanFile(chosen);
}

TPluginDownload *TfoResume::RecordedOwner(const QString &fileName, QList<QPair<qint64, qint64>> *holes)
{
    // With no engine, no plug-ins or no name there is no owner, and holes is left untouched.
    if (!Sucker || !Sucker->Plugins || fileName.isEmpty())
        return nullptr;
    const QString wanted = cleanFilePath(fileName);
    // A recorded map is used only while the file's size on disk equals the Size in the state.
    const qint64 onDisk = QFileInfo(wanted).size();
    for (int i = 0; i < Sucker->Plugins->Count(); ++i) {
        TPluginProtocol *protocol = Sucker->Plugins->protocolAt(i);
        if (!protocol)
            continue;
        // An exception skips the rest of that protocol's list; the walk goes on with the next
        // protocol.
        try {
            // Each protocol is asked for downloads by index until it returns null or
            // MaxListedDownloads have been seen.
            for (qint32 index = 0; index < MaxListedDownloads; ++index) {
                TPluginDownload *download = protocol->GetDownload(index);
                if (!download)
                    break;
                // A running download's map moves; a finished one has none.
                if (download->Status == dsRunning || download->Status == dsDone || download->FileName.isEmpty()
                    || cleanFilePath(download->FileName.toString()) != wanted)
                    continue;
                qint64 size = -1;
                if (holesOfState(download->SaveState(), &size, holes) && size == onDisk)
                    return download;
            }
        } catch (...) {
            // A plug-in whose list fails keeps no map we can use.
        }
    }
    // When no owner is found, any holes a failed candidate left behind are dropped.
    holes->clear();
    return nullptr;
}

void TfoResume::ShowRecorded(qint64 size, const QList<QPair<qint64, qint64>> &holes)
{
    // Stopping a running scan first means its end finds m_thread null and cannot repaint over this
    // map.
    stopScan();
    m_fileSize = size;
    m_map->SetScale(ScaleFor(size));
    // The map never gets a length of 0, even for an empty file.
    m_map->SetLength(std::max<qint64>(size, 1));
    XmlElement *parts = m_state->child(QStringLiteral("Parts"));
    if (parts)
        parts->clearChildren();
    else
        parts = m_state->addChild(QStringLiteral("Parts"));
    // Painted in file order, as a scan paints: what arrived, then a hole.
    qint64 at = 0;
    // The holes from holesOfState are sorted and disjoint, so at only moves forward: size 100 with
    // holes (10,5) and (50,20) paints data 0–10, hole 10–15, data 15–50, hole 50–70 and data
    // 70–100.
    for (const auto &[start, length] : holes) {
        if (start > at)
            m_map->SetProgress(at, start - at, 1);
        m_map->SetProgress(start, length, 0);
        XmlElement *element = parts->addChild(QStringLiteral("Part"));
        element->setAttribute(QStringLiteral("Start"), QString::number(start));
        element->setAttribute(QStringLiteral("Length"), QString::number(length));
        element->setAttribute(QStringLiteral("Deleted"), QStringLiteral("0"));
        at = start + length;
    }
    if (size > at)
        m_map->SetProgress(at, size - at, 1);
    m_partCount = int(holes.size());
    m_map->show();
    ui->FileButton->setEnabled(true);
    // Here scanFinished is emitted at once, while a scan emits it from ScanDone.
    ui->OkButton->setEnabled(m_partCount > 0);
    emit scanFinished();
}

void TfoResume::ScanFile(const QString &fileName)
{
    // The program's own download of the file knows exactly what arrived;
    // zero runs in it may be data, and short holes would pass for data.
    QList<QPair<qint64, qint64>> holes;
    // Cleared first so that a file with no owner is never tied to an earlier file's download.
    m_recordedFile.clear();
    if (RecordedOwner(fileName, &holes)) {
        // Kept so that CreateDownload can find the same owner again and stop it.
        m_recordedFile = fileName;
        ShowRecorded(QFileInfo(fileName).size(), holes);
        return;
    }
    auto file = std::make_unique<QFile>(fileName);
    // A file that cannot be opened leaves no map: Ok stays off, and scanFinished is still emitted.
    if (!file->open(QIODevice::ReadOnly)) {
        stopScan();
        ui->OkButton->setEnabled(false);
        m_partCount = 0;
        if (Sucker)
            Sucker->Windows->showMessage(Strings::formatText(Strings::ResumeNotOpened, {Reasons::system(file->errorString())}));
        emit scanFinished();
        return;
    }
    const qint64 size = file->size();
    // The size from open stays the file size if the scan later fails; a completed scan replaces it
    // with the count of bytes read.
    ScanDevice(std::move(file), size);
}

void TfoResume::ScanDevice(std::unique_ptr<QIODevice> device, qint64 size)
{
    // The old scan is joined before any state it shares is reset.
    stopScan();
    m_recordedFile.clear();
    m_fileSize = size;
    m_partCount = 0;
    ui->OkButton->setEnabled(false);
    // Both buttons stay off and the map stays hidden until ScanDone runs.
    ui->FileButton->setEnabled(false);
    m_map->SetScale(ScaleFor(size));
    m_map->SetLength(std::max<qint64>(size, 1));
    m_map->hide();
    XmlElement *parts = m_state->child(QStringLiteral("Parts"));
    if (parts)
        parts->clearChildren();
    else
        m_state->addChild(QStringLiteral("Parts"));

    // The flag and the result are shared with the thread, so both stay valid for it even after a
    // newer scan replaces m_cancel and m_result.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<TResumeScan>();
    m_cancel = cancel;
    m_result = result;
    QIODevice *raw = device.release();
    // Qt moves only objects that have no parent, so the parent is dropped before moveToThread; the
    // thread deletes the device when the scan ends.
    raw->setParent(nullptr);
    m_thread = QThread::create([raw, cancel, result] {
        *result = Scan(*raw, cancel.get());
        delete raw;
    });
    raw->moveToThread(m_thread);
    // A scan replaced meanwhile reports to nobody.
    connect(m_thread, &QThread::finished, this, [this, thread = m_thread] {
        // The form is the connection's context, so ScanDone runs on the GUI thread.
        if (thread == m_thread)
            ScanDone();
    });
    m_thread->start();
}

void TfoResume::stopScan()
{
    if (!m_thread)
        return;
    // The scan sees the flag at its next read, so the wait lasts at most about one buffer read.
    m_cancel->store(true);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void TfoResume::ScanDone()
{
    // Nothing is done when stopScan has already taken the thread.
    if (!m_thread)
        return;
    // finished has been emitted, and wait makes sure the thread has fully returned before it is
    // deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const TResumeScan &scan = *m_result;
    ui->FileButton->setEnabled(true);
    // A cancelled scan paints nothing and leaves Ok off, as ScanDevice set it.
    if (scan.Cancelled)
        return;
    if (!scan.Failed)
        m_fileSize = scan.Size;
    for (const TResumeScan::Stretch &stretch : scan.Painted)
        m_map->SetProgress(stretch.Start, stretch.Length, stretch.Id);
    XmlElement *parts = m_state->child(QStringLiteral("Parts"));
    for (const TResumeScan::Stretch &part : scan.Parts) {
        XmlElement *element = parts->addChild(QStringLiteral("Part"));
        element->setAttribute(QStringLiteral("Start"), QString::number(part.Start));
        element->setAttribute(QStringLiteral("Length"), QString::number(part.Length));
        element->setAttribute(QStringLiteral("Deleted"), QStringLiteral("0"));
    }
    m_partCount = int(scan.Parts.size());
    m_map->show();
    if (scan.Failed) {
        // Parts found before the error may be wrong about the rest.
        ui->OkButton->setEnabled(false);
        if (Sucker)
            Sucker->Windows->showMessage(Strings::formatText(Strings::ResumeNotRead, {scan.Error}));
    } else {
        ui->OkButton->setEnabled(m_partCount > 0);
        // A clean scan that finds no hole leaves nothing to resume, and the user is told so.
        if (m_partCount == 0 && Sucker)
            Sucker->Windows->showMessage(Strings::NotResuming);
    }
    emit scanFinished();
}

// --- OK and the download -------------------------------------------------------------

void TfoResume::OkButtonClick()
{
    // A blank URL keeps the dialog open with a beep.
    if (ui->UrlEdit->text().trimmed().isEmpty()) {
        QApplication::beep();
        ui->UrlEdit->setFocus();
        return;
    }
    accept();
}

TPluginDownload *TfoResume::CreateDownload()
{
    if (!Sucker)
        return nullptr;
    const QString url = ui->UrlEdit->text().trimmed();
    // The new download gets only the URL here; its file and map come from the state loaded below.
    TPluginDownload *download = Sucker->AddDownload(url, QString(), nullptr, {}, nullptr);
    if (!download)
        return nullptr;
    // missing is the sum of the Part lengths: Size 1000 with holes of 200 and 300 gives a Progress
    // of 500.
    qint64 missing = 0;
    if (const XmlElement *parts = m_state->child(QStringLiteral("Parts"))) {
        for (const XmlElement *part : parts->children(QStringLiteral("Part")))
            missing += part->attribute(QStringLiteral("Length")).toLongLong();
    }
    // m_state itself becomes the "Download" root with Parts kept as its child, the shape that
    // holesOfState reads back.
    m_state->setName(QStringLiteral("Download"));
    m_state->setAttribute(QStringLiteral("Size"), QString::number(m_fileSize));
    m_state->setAttribute(QStringLiteral("Filename"), ui->FileEdit->text());
    m_state->setAttribute(QStringLiteral("Status"), QStringLiteral("1"));
    m_state->setAttribute(QStringLiteral("Url"), url);
    m_state->setAttribute(QStringLiteral("Resumable"), QStringLiteral("-1"));
    m_state->setAttribute(QStringLiteral("Progress"), QString::number(m_fileSize - missing));
    XmlDocument document;
    document.root()->assign(*m_state);
    XmlDocument::SaveOptions options;
    options.declaration = false;
    options.indent = false;
    m_stateXml = document.saveToData(options);
    download->LoadState(m_stateXml);
    // The download whose map gave the holes would fill them too: it goes
    // from the list, and its file stays for the new one.
    if (!m_recordedFile.isEmpty() && cleanFilePath(m_recordedFile) == cleanFilePath(ui->FileEdit->text())) {
        QList<QPair<qint64, qint64>> holes;
        // The owner is looked up again at this point, and the new download is never the one
        // stopped.
        TPluginDownload *owner = RecordedOwner(m_recordedFile, &holes);
        if (owner && owner != download)
            owner->SetStatus(dcStop);
    }
    return download;
}
