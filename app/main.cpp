#include "core/logfile.h"
#include "core/options.h"
#include "core/sivano.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/instancelock.h"
#include "platform/terminationwatcher.h"
#include "ui/application.h"
#include "ui/forms/main.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

const QString ProductName = QStringLiteral("Sivano");

enum Command : qint32 { CmdShow = 1, CmdOpenFile = 18 };

// A second instance: bring the running one to the front and hand it the
// file named on the command line.
int handOver(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!InstanceClient::send(ProductName, CmdShow, 0))
        return 0;
    if (argc < 2)
        return 0;
    // The running instance has another working folder.
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (path.toUtf8().size() > ShortText::MaxBytes) {
        // Cut to the field's size it would name another file.
        std::fprintf(stderr, "Sivano: file name longer than %d bytes not handed over: %s\n", ShortText::MaxBytes,
                     qPrintable(path));
        return 1;
    }
    ExchangeBlock block;
    if (!block.open()) {
        std::fprintf(stderr, "Sivano: %s\n", qPrintable(block.errorString()));
        return 1;
    }
    block.SetFilePath(path);
    block.close();
    InstanceClient::send(ProductName, CmdOpenFile, 0);
    return 0;
}

void runCommandUnchecked(TfoMain *main, ExchangeBlock &block, qint32 command)
{
    switch (command) {
    case CmdShow:
        main->RestoreToFront();
        break;
    case CmdOpenFile: {
        const QString path = block.FilePath();
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isAbsolute() || !info.isFile()) {
            Sucker->Log(QStringLiteral("Refused file to open: ") + path);
            break;
        }
        // Opening projects comes with the main window; until then it is logged.
        Sucker->Log(QStringLiteral("Open file ") + path);
        break;
    }
    default:
        break;
    }
}

qint32 runCommand(TfoMain *main, ExchangeBlock &block, qint32 command)
{
    // Nothing runs while the controller is being built or torn down.
    if (!Sucker)
        return 0;
    try {
        runCommandUnchecked(main, block, command);
    } catch (const std::exception &e) {
        // The sender still gets its answer.
        Sucker->AppException(nullptr, e);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    InstanceLock lock(ProductName);
    const InstanceLock::Result locked = lock.tryLock();
    if (locked == InstanceLock::Result::Busy)
        return handOver(argc, argv);
    if (locked == InstanceLock::Result::Failed)
        std::fprintf(stderr, "Sivano: single-instance lock unavailable (%s)\n", qPrintable(lock.errorString()));

    Application app(argc, argv);
    app.setApplicationName(ProductName);
    app.setApplicationDisplayName(ProductName);
    app.setQuitOnLastWindowClosed(false);
    LogFile::open(LogFile::defaultFileName());

    // The host interface comes first and goes last: plug-in objects keep it
    // until the controller has deleted them.
    CreateSivanoCore();
    {
        auto *controller = new TSucker();
        Sucker = controller;
    }

    auto foMain = std::make_unique<TfoMain>();
    // Minimised to the tray means no window at all; without a tray the
    // window starts minimised so the program can still be reached.
    if (!Sucker->Options->GetBool(optStartMinimized))
        foMain->show();
    else if (Sucker->Options->GetBool(optMinimizeTray) && Sucker->Windows->trayActive())
        Sucker->AppMinimize();
    else
        foMain->showMinimized();

    // The running instance's side of the exchange.
    ExchangeBlock block;
    if (!block.create())
        Sucker->Log(QStringLiteral("Exchange block unavailable: ") + block.errorString());
    InstanceServer server;
    server.setHandler([&](qint32 command, qint32) { return runCommand(foMain.get(), block, command); });
    if (locked == InstanceLock::Result::Locked && !server.listen(ProductName))
        Sucker->Log(QStringLiteral("Instance channel unavailable: ") + server.errorString());

    // Every road out (window closed, log-out, signal) takes the same exit steps.
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        if (Sucker)
            Sucker->runExitSteps();
    });

    const int rc = app.exec();

    // No command reaches the controller from here on.
    server.setHandler({});
    Sucker->Closing = true;
    Sucker->Log(QString::fromLatin1(LogStop));
    {
        TSucker *controller = Sucker;
        Sucker = nullptr;
        delete controller;
    }
    LogFile::close();
    FreeSivanoCore();

    // The block goes before the lock, so a new instance never loses the
    // block it has just made.
    if (locked == InstanceLock::Result::Locked && block.isOpen())
        block.unlink();
    block.close();
    lock.unlock();
    return rc;
}
