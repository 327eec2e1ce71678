#pragma once

#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"

#include <QObject>
#include <QString>

#include <memory>

class InstanceLock;

// The system names of the exchange's channel, blocks and lock; tests give
// their own so that parallel runs do not meet.
struct ExchangeNames
{
    QString Channel = QStringLiteral("Sivano");
    QString Exchange = QStringLiteral("SIVANO_XCHANGE");
    QString Map = QStringLiteral("SIVANO_MAP");
    QString Loaded = QStringLiteral("SIVANO_LOADED");
};

// The exchange with the browser side and a second instance: the commands
// that arrive over the instance channel, the "SIVANO_XCHANGE" block the
// program owns, the "SIVANO_MAP" block the browser side leaves long texts
// in and the "SIVANO_LOADED" lock that tells the browser side the program
// is up. The browser context-menu entries are not written: no browser here
// reads them. It has no window on this system, so it lives in the core; what it asks of the main window goes
// through the controller's WindowServices. One instance, foSivano.
class TfoSivano : public QObject
{
    Q_OBJECT

public:
    enum Command : qint32 {
        CmdNothing = 0,
        CmdRestore = 1,
        CmdNewJob = 2,
        CmdOptions = 3,
        CmdGetSpeed = 4,
        CmdLimitHttp = 5,    // 5 to 8: is the speed limit of a section on
        CmdSetLimitHttp = 9, // 9 to 12: switch it
        CmdAddFilter = 13,
        CmdAddPopup = 14,
        CmdHistory = 15,
        CmdAddUrl = 16,
        CmdNewJobUrl = 17,
        CmdOpenFile = 18,
        CmdReadMap = 19,
        CmdIntercept = 20,
    };

    // The view of "SIVANO_MAP": a 32-bit length and the zlib data.
    static constexpr qint64 MapViewSize = 1048577;
    // The longest text "SIVANO_MAP" may inflate to.
    static constexpr qint32 MapTextLimit = 16 * 1024 * 1024;

    explicit TfoSivano(const ExchangeNames &names = ExchangeNames(), QObject *parent = nullptr);
    ~TfoSivano() override;

    // Takes the exchange block and handles what the browser side or a
    // second instance left in it before the program was up; with listen,
    // also serves the instance channel (only while holding the instance
    // lock). False when the block cannot be had; the reason is logged.
    bool Create(bool listen);

    // Runs one command; what it answers goes back to the sender. Nothing
    // runs while there is no controller.
    qint32 Execute(qint32 command, qint32 argument);

    // Reads the text waiting in "SIVANO_MAP" and hands it on; the intercept
    // result, or 0.
    qint32 ReadMap();
    // A project file is opened as a project; anything else goes to the tool
    // plug-ins. True when the file is open as a project afterwards or a
    // plug-in took it.
    bool OpenFile(const QString &fileName);

    // Holds "SIVANO_LOADED" until this object goes; retries a short while
    // when it is still held by an instance that is ending.
    bool CreateLoadedMutex();

    // Inflates a "SIVANO_MAP" view: a little-endian length N and a zlib
    // stream that must inflate to exactly N bytes of UTF-8 text. False, with
    // the reason, for a negative or oversized length and for data that is
    // broken, shorter or longer than declared.
    static bool InflateMap(const char *data, qint64 size, QString *text, QString *error);

    ExchangeBlock Block;

private:
    void run(qint32 command, qint32 argument, qint32 &result);
    void fillHistory();
    void writeFolders();

    ExchangeNames m_names;
    InstanceServer m_channel;
    std::unique_ptr<InstanceLock> m_loaded;
};
