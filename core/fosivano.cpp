/*
 * Serves the commands that reach the program from the browser side and from a second instance. The
 * constructor routes the instance channel into Execute, and Create then takes the exchange block
 * and replays what was left in it before start-up. Execute runs one command through run, catches
 * its failures, and afterwards refreshes the program folder and language prefix in the block.
 * Addresses, file paths and intercept texts travel in block fields that their commands clear after
 * use. Longer texts come compressed in a separate block that ReadMap reads through InflateMap.
 */
#include "core/fosivano.h"

#include "contract/pluginprotocol.h"
#include "core/engine/history.h"
#include "core/options.h"
#include "core/plugins.h"
#include "base/programfolder.h"
#include "core/strings.h"
#include "core/interceptor.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "platform/instancelock.h"
#include "platform/sharedblock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

namespace {

const QString LimitSpeed = QStringLiteral("LimitSpeed");

// The settings section of commands 5 to 8 and 9 to 12.
QString speedSection(qint32 index)
{
    // The index is 0 to 3 as run derives it: command 7 gives 7 - 5 = 2, "DownNntp"; command 12
    // gives 12 - 9 = 3, "DownMisc".
    static const QString sections[] = {QStringLiteral("DownHttp"), QStringLiteral("DownFtp"),
                                       QStringLiteral("DownNntp"), QStringLiteral("DownMisc")};
    return sections[index];
}

} // namespace

TfoSivano::TfoSivano(const ExchangeNames &names, QObject *parent)
    : QObject(parent)
    , Block(names.Exchange)
    , m_names(names)
{
    Q_INIT_RESOURCE(browsermenu);
    // Every command from the channel goes through Execute, so it gets the same controller check
    // and failure handling.
    m_channel.setHandler([this](qint32 command, qint32 argument) { return Execute(command, argument); });
}

TfoSivano::~TfoSivano()
{
    // No command may reach a half-destroyed object.
    m_channel.setHandler({});
    Block.close();
}

bool TfoSivano::Create(bool listen)
{
    // A channel that cannot listen is only logged; the block alone decides the result.
    if (listen && !m_channel.listen(m_names.Channel) && Sucker)
        Sucker->Log(QStringLiteral("Instance channel unavailable: ") + m_channel.errorString());
    if (!Block.create()) {
        if (Sucker)
            Sucker->Log(QStringLiteral("Exchange block unavailable: ") + Block.errorString());
        return false;
    }
    // Without a controller the block is taken, but nothing left in it is handled.
    if (!Sucker)
        return true;
    if (!Block.notice().isEmpty())
        Sucker->Log(QStringLiteral("Exchange block: ") + Block.notice());
    const QString url = Block.Url();
    if (!url.isEmpty()) {
        Sucker->AddDownloadPrompt(url, QString(), nullptr, {});
        // The field is cleared once handled, so a later start or command does not add the address
        // again.
        Block.SetUrl(QString());
    }
    if (Block.Name() != Strings::InstanceName)
        Block.SetName(Strings::InstanceName);
    // The browser side may have made the block itself and left a text.
    if (Block.MapPending() != 0) {
        ReadMap();
        Block.SetMapPending(0);
    }
    const qint32 pending = Block.PendingCommand();
    if (pending != 0) {
        // The command is replayed with argument 0, so a pending set-limit command switches the
        // limit off.
        Execute(pending, 0);
        Block.SetPendingCommand(0);
    }
    // After the waiting text is read: the browser side makes its next
    // "SIVANO_MAP" under the name this settles.
    SharedBlock map(m_names.Map, MapViewSize);
    if (map.reserveName())
        Sucker->Log(QStringLiteral("Browser text block: ") + map.notice());
    return true;
}

qint32 TfoSivano::Execute(qint32 command, qint32 argument)
{
    if (!Sucker)
        return 0;
    qint32 result = 0;
    try {
        run(command, argument, result);
    } catch (const std::exception &e) {
        // The sender still gets an answer: what was set before the failure.
        if (Sucker)
            Sucker->AppException(this, e);
    }
    // This runs after each command, failed ones included, so the block carries the current program
    // folder and language prefix.
    if (Sucker)
        writeFolders();
    return result;
}

void TfoSivano::run(qint32 command, qint32 argument, qint32 &result)
{
    switch (command) {
    case CmdRestore:
        Sucker->Windows->restore();
        break;
    case CmdNewJob:
        Sucker->Windows->newJob();
        break;
    case CmdOptions:
        Sucker->Windows->showOptions(WindowServices::NoOptionsPage);
        break;
    case CmdGetSpeed:
        result = Sucker->GetSpeed();
        break;
    case CmdLimitHttp:
    case CmdLimitHttp + 1:
    case CmdLimitHttp + 2:
    case CmdLimitHttp + 3:
        result = Sucker->Options->GetSectionBool(speedSection(command - CmdLimitHttp), LimitSpeed, false) ? 1 : 0;
        break;
    case CmdSetLimitHttp:
    case CmdSetLimitHttp + 1:
    case CmdSetLimitHttp + 2:
    case CmdSetLimitHttp + 3:
        // Only argument 1 switches the limit on; any other value switches it off, and the windows
        // then show the new setting.
        Sucker->Options->SetSectionBool(speedSection(command - CmdSetLimitHttp), LimitSpeed, argument == 1);
        Sucker->Windows->updateFromOptions();
        break;
    case CmdAddFilter:
        Sucker->Windows->showAddFilter(QString());
        break;
    case CmdAddPopup:
        Sucker->AddPopupDialog();
        break;
    case CmdHistory:
        fillHistory();
        break;
    case CmdAddUrl: {
        const QString url = Block.Url();
        // The answer tells a second instance whether its address was taken.
        result = Sucker->AddDownloadPrompt(url, QString(), nullptr, {}) ? 1 : 0;
        // Downloads are started whether or not the prompt took the address.
        Sucker->StartDownloads();
        Block.SetUrl(QString());
        break;
    }
    case CmdNewJobUrl: {
        const QString url = Block.Url();
        // Only http, https and ftp start a job; any other scheme does nothing and answers 0.
        const QString scheme = urlScheme(url);
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            Sucker->Windows->downloadWebsite(url);
        else if (scheme == QLatin1String("ftp"))
            Sucker->Windows->downloadFtp(url);
        break;
    }
    case CmdOpenFile:
        // The answer tells a second instance whether its file was opened.
        result = OpenFile(Block.FilePath()) ? 1 : 0;
        Block.SetFilePath(QString());
        break;
    case CmdReadMap:
        result = ReadMap();
        break;
    case CmdIntercept: {
        const QString text = Block.InterceptText();
        result = Sucker->Intercept(text);
        if (result == TSInterceptor::Taken)
            Sucker->Windows->selectViewForUrl(text);
        Block.SetInterceptText(QString());
        break;
    }
    default:
        break;
    }
}

void TfoSivano::fillHistory()
{
    // Every slot is emptied first, so a history shorter than the block leaves no names from
    // before.
    for (int i = 0; i < ExchangeBlock::HistoryCount; ++i)
        Block.SetHistory(i, QString());
    int slot = 0;
    // Newest first: with three items, item 2 goes to slot 0 and item 0 to slot 2; a longer history
    // is cut at HistoryCount.
    for (int i = Sucker->History->Count() - 1; i >= 0 && slot < ExchangeBlock::HistoryCount; --i)
        Block.SetHistory(slot++, Sucker->History->GetItem(i)->GetFileName());
}

void TfoSivano::writeFolders()
{
    QString folder = ProgramFolder::path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Block.SetProgramDir(folder);
    // The prefix is the start of a path that a language file name completes: language "German"
    // ends it in "Languages/German_".
    Block.SetLanguagePrefix(ProgramFolder::installedFilePath(QStringLiteral("Languages/"))
                            + Sucker->Options->GetStr(optLanguage) + QLatin1Char('_'));
}

bool TfoSivano::InflateMap(const char *data, qint64 size, QString *text, QString *error)
{
    if (size < 4) {
        *error = QStringLiteral("no length");
        return false;
    }
    // The first four bytes are the declared length, read little-endian whatever the host's byte
    // order.
    const qint32 length = qFromLittleEndian<qint32>(data);
    if (length < 0 || length > MapTextLimit) {
        *error = QStringLiteral("declared length %1 out of range").arg(length);
        return false;
    }
    // One byte more than declared tells a stream that goes on past it.
    QByteArray out(qsizetype(length) + 1, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        *error = QStringLiteral("inflate unavailable");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + 4));
    stream.avail_in = uInt(size - 4);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    int rc = Z_OK;
    // The loop stops at the end of the stream, at an error, at a full buffer or when the input is
    // used up, whichever comes first.
    while (rc == Z_OK && stream.avail_out > 0 && stream.avail_in > 0)
        rc = inflate(&stream, Z_NO_FLUSH);
    const qint64 produced = qint64(stream.total_out);
    inflateEnd(&stream);
    // Z_BUF_ERROR only says no progress was possible, from a full buffer or input that ran out;
    // the length check below decides those cases.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        *error = QStringLiteral("broken data");
        return false;
    }
    // With length 10 the buffer holds 11 bytes. A stream ending after 10 bytes passes, one that
    // fills the eleventh byte is longer than declared, and one ending at 9 is shorter.
    if (produced != length) {
        *error = produced < length ? QStringLiteral("data shorter than its declared length %1").arg(length)
                                   : QStringLiteral("data longer than its declared length %1").arg(length);
        return false;
    }
    *text = QString::fromUtf8(out.constData(), length);
    return true;
}

qint32 TfoSivano::ReadMap()
{
    QString text;
    {
        // The block is attached only inside this scope, so it is let go before the text is handed
        // on.
        SharedBlock map(m_names.Map, MapViewSize);
        if (!map.attach(SharedBlock::Mode::ReadOnly)) {
            Sucker->Log(QStringLiteral("Browser text unavailable: ") + map.errorString());
            // Someone else took the name since start-up: the next text goes
            // under a name of ours.
            if (map.nameTaken() && map.notice().isEmpty() && map.reserveName())
                Sucker->Log(QStringLiteral("Browser text block: ") + map.notice());
            return 0;
        }
        QString error;
        if (!InflateMap(map.data(), map.size(), &text, &error)) {
            Sucker->Log(QStringLiteral("Browser text refused: ") + error);
            return 0;
        }
    }
    // Text holding "://" is treated as an address to intercept. Other non-empty text is opened
    // only when it names an existing file, and the answer is then 0.
    text = text.trimmed();
    if (text.contains(QLatin1String("://"))) {
        const int result = Sucker->Intercept(text);
        if (result == TSInterceptor::Taken)
            Sucker->Windows->selectViewForUrl(text);
        return result;
    }
    if (!text.isEmpty() && QFileInfo(text).isFile())
        OpenFile(text);
    return 0;
}

bool TfoSivano::OpenFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    // The name comes from another process: only a whole path of an existing
    // file is opened.
    if (fileName.isEmpty() || !info.isAbsolute() || !info.isFile()) {
        Sucker->Log(QStringLiteral("Refused file to open: ") + fileName);
        return false;
    }
    Sucker->Log(QStringLiteral("Open file ") + fileName);
    // The suffix is compared upper-cased, so "a.spf" and "a.SPF" both open as projects.
    if (info.suffix().toUpper() == QLatin1String("SPF"))
        return Sucker->Windows->openProject(fileName);
    if (Sucker->Plugins->OpenUrl(fileName))
        return true;
    // Someone chose to open it with the program: they are told why nothing
    // happens.
    const QString text = Strings::fillPlaceholder(Strings::OpenFileNoPlugin, u"%path%", fileName);
    Sucker->Log(QStringLiteral("File not opened: no plug-in takes ") + fileName);
    Sucker->Windows->showMessage(text);
    return false;
}

bool TfoSivano::CreateLoadedMutex()
{
    auto lock = std::make_unique<InstanceLock>(m_names.Loaded);
    InstanceLock::Result result = lock->tryLock();
    // After the first try come up to 30 more tries 20 ms apart, about 600 ms in all, before a lock
    // still held counts as unavailable.
    for (int retry = 0; result == InstanceLock::Result::Busy && retry < 30; ++retry) {
        QThread::msleep(20);
        result = lock->tryLock();
    }
    // Any result other than Locked, not only Busy, ends here, with the reason logged when there is
    // a controller.
    if (result != InstanceLock::Result::Locked) {
        if (Sucker)
            Sucker->Log(QStringLiteral("Loaded lock unavailable: ") + lock->errorString(), true);
        return false;
    }
    // The lock is moved into the object so it stays held until the object is destroyed; on failure
    // the local lock goes at return.
    m_loaded = std::move(lock);
    return true;
}
