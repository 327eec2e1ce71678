#pragma once

#include "contract/pluginform.h"

#include <QPointer>

class QListWidget;

// The window in which an explorer shows its log lines. It frees itself when
// closed; the explorer keeps a QPointer to it, which clears itself then.
class TfoMessages : public TPluginForm
{
    Q_OBJECT

public:
    explicit TfoMessages(QWidget *owner = nullptr);

    QListWidget *ListBox1 = nullptr;
    QPointer<QWidget> Explorer;  // the explorer window that opened it

    // Every line of the list, joined by CR LF.
    QString allLines() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
