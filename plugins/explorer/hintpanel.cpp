/*
 * Sends a frame's status tips to one label through an event filter.
 */
#include "plugins/explorer/hintpanel.h"

#include <QLabel>
#include <QStatusTipEvent>

namespace SIVANO_EXPLORER_NS {

THintPanel::THintPanel(QWidget *frame, QLabel *panel)
    : QObject(frame)
    , m_panel(panel)
{
    frame->installEventFilter(this);
}

bool THintPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::StatusTip && m_panel) {
        m_panel->setText(static_cast<QStatusTipEvent *>(event)->tip());
        // Consuming the tip keeps the frame from also handling it; once the label is deleted, tips
        // pass on.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace SIVANO_EXPLORER_NS
