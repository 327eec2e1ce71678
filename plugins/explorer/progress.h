#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

namespace SIVANO_EXPLORER_NS {

// The library's progress window: a caption, a progress bar and a small
// animation that shows work goes on. Closing it only hides it; its owner
// frees it.
class TfoProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfoProgress(QWidget *owner = nullptr);

    QLabel *Caption = nullptr;
    QProgressBar *ProgressBar = nullptr;

    void SetCaption(const QString &text);
    // Shows position against max (a max of 0 or less shows a busy bar).
    // About once in ten steps the pending window events are handled, so
    // the window stays alive during long work.
    void Step(qint64 position, qint64 max);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Animation;
    Animation *m_animation = nullptr;
};

} // namespace SIVANO_EXPLORER_NS
