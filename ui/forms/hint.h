#pragma once

#include "ui/forms/sform.h"

#include <memory>

class QTimer;

namespace Ui {
class TfoHint;
}

// A notification shown when no tray balloon can be: it stays on top, closes
// with OK or when its timer fires, and frees itself on closing. Several may
// be open at once, one per notification.
class TfoHint : public TSForm
{
    Q_OBJECT

public:
    explicit TfoHint(QWidget *parent = nullptr);
    ~TfoHint() override;

    void SetText(const QString &text);
    QString Text() const;
    // Closes the window after ms milliseconds, as OK would; 0 or less keeps
    // it until the user closes it.
    void SetAutoClose(int ms);
    QTimer *Timer1() const { return m_timer1; }

private:
    std::unique_ptr<Ui::TfoHint> ui;
    QTimer *m_timer1 = nullptr;
};
