/*
 * Builds and runs the question balloon. ShowChoices colours it with the tooltip palette, adds one
 * radio button per child of the item, grows the balloon to fit them and places it beside the
 * character on that character's screen. A click hands the button's tooltip, which holds the
 * choice's element name, to the player's SetCommand; Escape only closes the balloon. resizeEvent
 * masks the window to a rounded rectangle, and paintEvent draws the fill and outline inside that
 * mask.
 */
#include "ui/assistant/agentquestion.h"

#include "base/xmldocument.h"
#include "ui/assistant/agentscript.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QToolTip>

namespace {

constexpr int CornerRadius = 10;

} // namespace

TfoAgentQuestion::TfoAgentQuestion(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("foAgentQuestion"));
    // Closing deletes the widget, which is why ChoiceClick checks a QPointer before it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(DesignWidth, DesignHeight);
}

TfoAgentQuestion::~TfoAgentQuestion() = default;

QColor TfoAgentQuestion::hintColor() const
{
    return QToolTip::palette().color(QPalette::ToolTipBase);
}

void TfoAgentQuestion::ShowChoices(const XmlElement *item, int left, int top, int width, int height)
{
    const QColor hint = hintColor();
    QPalette shape = palette();
    shape.setColor(QPalette::Window, hint);
    shape.setColor(QPalette::Button, hint);
    shape.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    setPalette(shape);

    int running = 0;
    const QList<XmlElement *> choices = item ? item->children() : QList<XmlElement *>();
    for (int i = 0; i < choices.size(); ++i) {
        const XmlElement *choice = choices.at(i);
        auto *button = new QRadioButton(TAgentScript::attributeOf(choice, QStringLiteral("Text")), this);
        button->setToolTip(choice->name());
        button->setAutoFillBackground(false);
        connect(button, &QAbstractButton::clicked, this, [this, button] { ChoiceClick(button); });
        const int buttonHeight = button->sizeHint().height();
        // The width is the caption text plus 25 pixels; the balloon widens to the button width
        // plus 10 only when that is wider than it is now, so it never narrows here.
        const int buttonWidth = fontMetrics().horizontalAdvance(button->text()) + 25;
        // Buttons stack 5 pixels apart below a 5-pixel top margin: with a 20-pixel button height
        // they sit at y 5, 30 and 55, running ends at 75, and the balloon is 80 high.
        button->setGeometry(5, (buttonHeight + 5) * i + 5, buttonWidth, buttonHeight);
        running += buttonHeight + 5;
        if (buttonWidth + 10 > this->width())
            resize(buttonWidth + 10, this->height());
    }
    resize(this->width(), running + 5);

    // The screen under the character's centre decides the fit, falling back to the primary screen
    // and then to a fixed 1024x768 area.
    const QScreen *screen = QGuiApplication::screenAt(QPoint(left + width / 2, top + height / 2));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int screenWidth = area.x() + area.width();
    const int screenHeight = area.y() + area.height();

    // The balloon goes 10 pixels right of the character unless it would pass the screen's right
    // edge, and then to its left: with left 900, width 100, a balloon 120 wide and a 1024-wide
    // screen, 1024 < 1120, so x = 900 - 130 = 770.
    int x = left + width + 10;
    if (screenWidth < left + width + this->width())
        x = left - (this->width() + 10);
    // Vertically centred on the character, and raised to 10 pixels above the bottom edge when it
    // would run past it.
    int y = top + (height - this->height()) / 2;
    if (screenHeight < y + this->height())
        y = screenHeight - (this->height() + 10);
    move(x, y);
}

void TfoAgentQuestion::ChoiceClick(QAbstractButton *button)
{
    // The tooltip holds the choice element's name, which the script matches against the case
    // item's children.
    const QString choice = button->toolTip();
    // Hidden before the answer goes out, because Advance closes only a visible balloon; that
    // leaves the close to this method.
    hide();
    // The answer may run the next steps of the script, which can close
    // or replace this balloon: look again before closing.
    QPointer<TfoAgentQuestion> self(this);
    if (Player)
        Player->SetCommand(choice);
    if (self)
        close();
}

void TfoAgentQuestion::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfoAgentQuestion::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the rounded shape shows.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    // paintEvent insets its outline by half a pixel so the one-pixel pen falls inside this shape.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TfoAgentQuestion::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(hintColor());
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius, CornerRadius);
}
