#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QObject>
#include <QPointer>

class QLabel;

namespace SIVANO_EXPLORER_NS {

// Shows the hints (status tips) of a window's menus and buttons in one
// panel of its status bar, instead of over the whole bar.
class THintPanel : public QObject
{
    Q_OBJECT

public:
    // frame: the window's main window, which receives the status tips.
    THintPanel(QWidget *frame, QLabel *panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLabel> m_panel;
};

} // namespace SIVANO_EXPLORER_NS
