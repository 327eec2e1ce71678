#pragma once

#include "ui/forms/sform.h"

#include <memory>

class QLabel;
class QMovie;
class QProgressBar;

namespace Ui {
class TfoProgress;
}

// The small window of a long load, save or search: a bar and, when asked
// for, a search animation left of it. Its user sets the caption and the
// bar's range, shows it without waiting, advances the bar and frees it at
// the end.
class TfoProgress : public TSForm
{
    Q_OBJECT

public:
    explicit TfoProgress(QWidget *parent = nullptr);
    ~TfoProgress() override;

    QProgressBar *ProgressBar1() const;
    QLabel *Animate1() const;

    // Shows and starts the animation and makes room for it left of the bar.
    void ShowAnimation();

private:
    std::unique_ptr<Ui::TfoProgress> ui;
    QMovie *m_movie = nullptr;
};
