/*
 * A read-only text browser for message bodies. ShowLines builds one HTML document from lines
 * linked by TMessageBody::LinkedLine. Zoom, driven by Ctrl and the wheel, changes the font one
 * point at a time within MinPoints and MaxPoints.
 */
#include "bodyview.h"

#include "messagebody.h"

#include <QWheelEvent>

namespace NewsRover {

TBodyView::TBodyView(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int TBodyView::PointSize() const
{
    const int size = font().pointSize();
    // A font sized in pixels reports a point size of -1; 10 is used then so that Zoom has a
    // starting size.
    return size > 0 ? size : 10;
}

void TBodyView::Zoom(bool up)
{
    int size = PointSize();
    // At a bound the step returns early and the font is left untouched; for example, at 20 a
    // further step up does nothing.
    if (up && size < MaxPoints)
        ++size;
    else if (!up && size > MinPoints)
        --size;
    else
        return;
    QFont changed = font();
    changed.setPointSize(size);
    setFont(changed);
    // The document keeps its own default font, so it is set too for the HTML already shown to take
    // the new size.
    document()->setDefaultFont(changed);
}

void TBodyView::ShowLines(const QStringList &lines)
{
    // pre-wrap keeps the lines' spacing while still wrapping long lines; the lines are joined by
    // <br>.
    QString html = QStringLiteral("<html><body style=\"white-space: pre-wrap\">");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            html += QStringLiteral("<br>");
        html += TMessageBody::LinkedLine(lines.at(i));
    }
    html += QStringLiteral("</body></html>");
    setHtml(html);
    moveCursor(QTextCursor::Start);
}

void TBodyView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        // Each wheel event is one step whatever its delta; a purely horizontal event is still
        // accepted, without zooming.
        if (delta != 0)
            Zoom(delta > 0);
        event->accept();
        return;
    }
    QTextBrowser::wheelEvent(event);
}

} // namespace NewsRover
