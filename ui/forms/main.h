#pragma once

#include "core/mainwindowlink.h"

#include <QMainWindow>

// Stand-in main window until the real one lands: loads the settings,
// follows minimise and restore, and leaves through the exit steps. Of the
// actions the exchange asks for it has only the restore so far.
class TfoMain : public QMainWindow, public MainWindowLink
{
    Q_OBJECT

public:
    explicit TfoMain(QWidget *parent = nullptr);
    ~TfoMain() override;

    // Shows the window and brings it to the front (restore action).
    void RestoreToFront();
    void Restore() override { RestoreToFront(); }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
