#include "core/logfile.h"
#include "core/options.h"
#include "core/fosivano.h"
#include "core/handover.h"
#include "core/services/skins.h"
#include "core/sivano.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "platform/exchangeprefix.h"
#include "platform/instancelock.h"
#include "platform/terminationwatcher.h"
#include "ui/application.h"
#include "ui/forms/main.h"
#include "ui/forms/mainlistpages.h"
#include "ui/uiwindowservices.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <malloc.h>

namespace {

const QString ProductName = QStringLiteral("Sivano");

// Every transfer takes a receive buffer of half a megabyte and gives it back
// when it ends, hundreds of times a second in a crawl. With the allocator's
// defaults each return shrinks the worker thread's heap (a call that flushes
// every processor's address cache) and the next transfer faults the same
// pages in again. Blocks up to a few megabytes stay in the heaps, and a heap
// keeps that much free room at its end.
void keepTransferBuffers()
{
    constexpr int Kept = 4 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, Kept);
    mallopt(M_TRIM_THRESHOLD, 2 * Kept);
}

} // namespace

int main(int argc, char *argv[])
{
    keepTransferBuffers();
    // A prefix that cannot be used would leave this copy meeting the user's
    // own one under the plain names: better not to start at all.
    if (!ExchangePrefix::isValid(qEnvironmentVariable(ExchangePrefix::Variable))) {
        std::fprintf(stderr, "Sivano: %s may hold only letters, digits, '-' and '_', at most %d of them\n",
                     ExchangePrefix::Variable, ExchangePrefix::MaxLength);
        return 2;
    }
    InstanceLock lock(ProductName);
    const InstanceLock::Result locked = lock.tryLock();
    if (locked == InstanceLock::Result::Busy) {
        // A second start: no window, only the hand-over and its exit code.
        QCoreApplication second(argc, argv);
        return HandOver::run(ProductName, QCoreApplication::arguments().mid(1));
    }
    if (locked == InstanceLock::Result::Failed)
        std::fprintf(stderr, "Sivano: single-instance lock unavailable (%s)\n", qPrintable(lock.errorString()));

    Application app(argc, argv);
    app.setApplicationName(ProductName);
    // No display name: X11 title bars would add it to every window's title,
    // and twice over to those that already name the program.
    // Ties the windows to the menu entry "sivano.desktop".
    app.setDesktopFileName(QStringLiteral("sivano"));
    app.setWindowIcon(TSkins::ProgramIcon());
    app.setQuitOnLastWindowClosed(false);
    // A log-out while the program is still starting is held until the main
    // event loop runs (a quit before it would be lost), then leaves through
    // the exit steps like any other.
    TerminationWatcher termination;
    bool loopRunning = false;
    bool quitHeld = false;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, [&] {
        if (loopRunning)
            QCoreApplication::quit();
        else
            quitHeld = true;
    });
    LogFile::open(LogFile::defaultFileName());

    // The host interface comes first and goes last: plug-in objects keep it
    // until the controller has deleted them.
    CreateSivanoCore();
    {
        auto *controller = new TSucker();
        Sucker = controller;
    }
    // The windows answer the core from before the settings load on.
    auto windows = std::make_unique<UiWindowServices>();
    UiWindowServices *uiWindows = windows.get();
    Sucker->SetWindowServices(std::move(windows));
    // With the controller set, a library that is refused or fails is logged.
    Sucker->LoadPlugins();

    auto foMain = std::make_unique<TfoMain>();
    uiWindows->setMainWindow(foMain.get());
    // The projects and history pages, before the start-up fills them.
    auto *listPages = new TMainListPages(foMain.get());
    uiWindows->setProjectCommands(listPages->ProjectCommands());
    foMain->FormCreate(QCoreApplication::arguments().mid(1));
    listPages->BuildCategoryMenus();
    // Minimised to the tray means no window at all; without a tray the
    // window starts minimised so the program can still be reached.
    if (!Sucker->Options->GetBool(optStartMinimized))
        foMain->show();
    else if (Sucker->Options->GetBool(optMinimizeTray) && Sucker->Windows->trayActive())
        Sucker->AppMinimize();
    else
        foMain->showMinimized();

    // The running instance's side of the exchange, after the main window.
    auto foSivano = std::make_unique<TfoSivano>();
    foSivano->CreateLoadedMutex();
    foSivano->Create(locked == InstanceLock::Result::Locked);

    // Every road out (window closed, log-out, signal) takes the same exit steps.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        if (Sucker)
            Sucker->runExitSteps();
    });

    QTimer::singleShot(0, &app, [&] {
        loopRunning = true;
        if (quitHeld)
            QCoreApplication::quit();
    });
    const int rc = app.exec();

    // No command reaches the controller from here on. The block goes with
    // the instance that holds the lock, and with any process that made it
    // itself, so nothing is left behind in the system.
    const bool ownBlock = foSivano->Block.isOpen()
                          && (locked == InstanceLock::Result::Locked || foSivano->Block.createdHere());
    if (ownBlock)
        foSivano->Block.unlink();
    foSivano.reset();
    Sucker->Closing = true;
    Sucker->Log(Strings::LogStop);
    {
        TSucker *controller = Sucker;
        Sucker = nullptr;
        delete controller;
    }
    LogFile::close();
    FreeSivanoCore();

    // The block went before the lock, so a new instance never loses the
    // block it has just made.
    lock.unlock();
    return rc;
}
