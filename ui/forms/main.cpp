#include "ui/forms/main.h"

#include "core/sucker.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

TfoMain::TfoMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("foMain"));
    setWindowTitle(QStringLiteral("Sivano"));
    resize(640, 420);
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *exit = file->addAction(tr("E&xit"));
    exit->setObjectName(QStringLiteral("actExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    if (Sucker)
        Sucker->StartUp();
}

TfoMain::~TfoMain() = default;

void TfoMain::RestoreToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TfoMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && Sucker) {
        if (isMinimized())
            Sucker->AppMinimize();
        else
            Sucker->AppRestore();
    }
    QMainWindow::changeEvent(event);
}

void TfoMain::closeEvent(QCloseEvent *event)
{
    if (Sucker)
        Sucker->runExitSteps();
    event->accept();
    QApplication::quit();
}
