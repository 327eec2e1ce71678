#pragma once

#include <QMainWindow>

// Stand-in main window until the real one lands: runs the core's start-up,
// follows minimise and restore, and leaves through the exit steps.
class TfoMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfoMain(QWidget *parent = nullptr);
    ~TfoMain() override;

    // Shows the window and brings it to the front (restore action).
    void RestoreToFront();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
