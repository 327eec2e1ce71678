/*
 * Implements a side bar of group buttons, where the open group shows a scrollable column of image
 * items. Items belong to groups and groups belong to the bar. Any change runs up through Changed
 * to the bar, which repaints unless it is between BeginUpdate and EndUpdate. Each paint computes a
 * Layout from the open group and top index and stores its rectangles in groups and items for
 * HitTest. A press records what was hit, and the release acts only on the same target. Switching
 * groups can slide two pre-rendered pictures on a timer. Items may follow a QAction, and captions
 * can be edited in place.
 */
#include "ui/controls/outlookbar.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// How far the sliding animation moves the picture per step, in pixels.
constexpr int SlideStep = 5;
// Height of the full-width scroll buttons in the slider style.
constexpr int SliderHeight = 11;
// Image box side used while no images are set.
constexpr int DefaultImageSide = 32;

// A one-pixel frame: top and left edges in one colour, bottom and right
// in the other.
void drawFrame(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight)
{
    if (rect.isEmpty())
        return;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

bool isRowStyle(TGXCustomOutlookBar::TGXOutlookFrameStyle style)
{
    return style == TGXCustomOutlookBar::fsRowRaised || style == TGXCustomOutlookBar::fsRowLowered
           || style == TGXCustomOutlookBar::fsRowButton;
}

bool isButtonStyle(TGXCustomOutlookBar::TGXOutlookFrameStyle style)
{
    return style == TGXCustomOutlookBar::fsButton || style == TGXCustomOutlookBar::fsRowButton;
}

bool isRaisedStyle(TGXCustomOutlookBar::TGXOutlookFrameStyle style)
{
    return style == TGXCustomOutlookBar::fsRaised || isButtonStyle(style) || style == TGXCustomOutlookBar::fsRowRaised;
}

bool isLoweredStyle(TGXCustomOutlookBar::TGXOutlookFrameStyle style)
{
    return style == TGXCustomOutlookBar::fsLowered || style == TGXCustomOutlookBar::fsRowLowered;
}

// One past the last row of rect, where QRect::bottom() is the last row itself. Used where areas
// are stacked edge to edge.
int bottomOf(const QRect &rect)
{
    return rect.top() + rect.height();
}

} // namespace

// --- TGXItemActionLink --------------------------------------------------------

TGXItemActionLink::TGXItemActionLink(TGXOutlookItem *item, QAction *action)
    : m_item(item)
    , m_action(action)
{
    // The item follows the action whenever the action changes.
    connect(action, &QAction::changed, this, &TGXItemActionLink::ActionChanged);
}

void TGXItemActionLink::TakeDefaults()
{
    if (!m_action)
        return;
    // Only values at their defaults are taken: an empty caption, and an item still enabled or
    // visible. A disabled or hidden item stays that way.
    if (m_item->Caption().isEmpty())
        m_item->SetCaption(m_action->text());
    if (m_item->Enabled())
        m_item->SetEnabled(m_action->isEnabled());
    if (m_item->Visible())
        m_item->SetVisible(m_action->isVisible());
    // The remembered action values let ActionChanged tell which item values still follow the
    // action.
    Remember();
}

void TGXItemActionLink::Execute() const
{
    // Nothing of this link is used after the trigger: its handler may free
    // the item, and the link with it.
    QAction *action = m_action.data();
    // The raw pointer is taken first. It is null once the action is gone, and a disabled action
    // does not trigger.
    if (action && action->isEnabled())
        action->trigger();
}

void TGXItemActionLink::ActionChanged()
{
    if (!m_action)
        return;
    // A value the item changed on its own no longer follows the action.
    if (m_item->Caption() == m_text)
        m_item->SetCaption(m_action->text());
    if (m_item->Enabled() == m_enabled)
        m_item->SetEnabled(m_action->isEnabled());
    if (m_item->Visible() == m_visible)
        m_item->SetVisible(m_action->isVisible());
    Remember();
}

void TGXItemActionLink::Remember()
{
    m_text = m_action->text();
    m_enabled = m_action->isEnabled();
    m_visible = m_action->isVisible();
}

// --- TGXOutlookItem -----------------------------------------------------------

TGXOutlookItem::TGXOutlookItem(TGXOutlookItems *group)
    : m_group(group)
{
}

TGXOutlookItem::~TGXOutlookItem() = default;

void TGXOutlookItem::SetImageIndex(int value)
{
    // Setting the same value calls no Changed, so no repaint follows. The other setters below do
    // the same.
    if (m_imageIndex == value)
        return;
    m_imageIndex = value;
    Changed();
}

void TGXOutlookItem::SetCaption(const QString &value)
{
    if (m_caption == value)
        return;
    m_caption = value;
    Changed();
}

void TGXOutlookItem::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    Changed();
}

void TGXOutlookItem::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    Changed();
}

QAction *TGXOutlookItem::Action() const
{
    return m_actionLink ? m_actionLink->Action() : nullptr;
}

void TGXOutlookItem::SetAction(QAction *action)
{
    // Returns when the same action is already linked, or when null is set and there is no link. A
    // link whose action is gone is still dropped when null is set.
    if (action == Action() && (action || !m_actionLink))
        return;
    // The old link is destroyed before a new one connects, so only one action drives the item.
    m_actionLink.reset();
    if (!action)
        return;
    m_actionLink = std::make_unique<TGXItemActionLink>(this, action);
    m_actionLink->TakeDefaults();
}

void TGXOutlookItem::Assign(const TGXOutlookItem &source)
{
    // The action is set first, so the values set after it override whatever TakeDefaults took from
    // the action.
    SetAction(source.Action());
    SetImageIndex(source.ImageIndex());
    SetCaption(source.Caption());
    SetEnabled(source.Enabled());
    SetVisible(source.Visible());
}

void TGXOutlookItem::Click()
{
    // The handler may free this item: it runs from a copy, and nothing of
    // the item is touched afterwards.
    if (m_onClick) {
        const auto handler = m_onClick;
        handler();
    } else if (m_actionLink) {
        m_actionLink->Execute();
    }
}

void TGXOutlookItem::Changed()
{
    // The item reaches the bar only through its group.
    m_group->Changed();
}

// --- TGXOutlookItems ----------------------------------------------------------

TGXOutlookItems::TGXOutlookItems(TGXCustomOutlookBar *bar)
    : m_bar(bar)
{
}

TGXOutlookItems::~TGXOutlookItems() = default;

void TGXOutlookItems::SetCaption(const QString &value)
{
    if (m_caption == value)
        return;
    m_caption = value;
    Changed();
}

TGXOutlookItem *TGXOutlookItems::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

TGXOutlookItem *TGXOutlookItems::Add()
{
    m_items.push_back(std::make_unique<TGXOutlookItem>(this));
    Changed();
    return m_items.back().get();
}

void TGXOutlookItems::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The bar is told before the erase, while the item still counts. Its index shifts and
    // top-index limit depend on that.
    m_bar->ItemRemoved(this, index);
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TGXOutlookItems::Assign(const TGXOutlookItems &source)
{
    if (&source == this)
        return;
    SetCaption(source.Caption());
    // Each call removes the last item, so the bar never has to shift the indexes of earlier items.
    while (Count() > 0)
        Delete(Count() - 1);
    for (const auto &item : source.m_items)
        Add()->Assign(*item);
}

void TGXOutlookItems::Changed()
{
    m_bar->Changed();
}

// --- TGXCustomOutlookBar ------------------------------------------------------

TGXCustomOutlookBar::TGXCustomOutlookBar(QWidget *parent)
    : QWidget(parent)
    , m_buttonFont(font())
    , m_selectedFont(font())
    , m_itemHightlightFont(font())
    , m_scrollButtonSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this))
    , m_color(palette().color(QPalette::Dark))
    , m_buttonColor(palette().color(QPalette::Button))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(100, 300);
    // Drives the group slide; each timeout moves the picture one step.
    m_animTimer = new QTimer(this);
    connect(m_animTimer, &QTimer::timeout, this, &TGXCustomOutlookBar::AnimationStep);
}

TGXCustomOutlookBar::~TGXCustomOutlookBar()
{
    // Items must not reach back into a bar that is going away.
    m_groups.clear();
}

TGXOutlookItems *TGXCustomOutlookBar::Buttons(int index) const
{
    if (index < 0 || index >= ButtonCount())
        return nullptr;
    return m_groups[size_t(index)].get();
}

TGXOutlookItems *TGXCustomOutlookBar::AddGroup(const QString &caption)
{
    m_groups.push_back(std::make_unique<TGXOutlookItems>(this));
    TGXOutlookItems *group = m_groups.back().get();
    // The caption is set directly, so the single Changed below is the only notice.
    group->m_caption = caption;
    Changed();
    return group;
}

void TGXCustomOutlookBar::Clear()
{
    // Any slide is stopped first, so no timer step runs against the cleared groups.
    m_animTimer->stop();
    m_animating = false;
    m_animFrom = m_animTo = QPixmap();
    CancelEdit();
    m_groups.clear();
    m_selectedButton = -1;
    m_selectedItem = -1;
    m_topIndex = 0;
    m_editCandidate = -1;
    m_mouseState = m_hoverState = HitInfo();
    m_upButtonRect = m_downButtonRect = QRect();
    update();
}

void TGXCustomOutlookBar::SetSelectedButton(int value)
{
    // Inside an update the value is stored unchecked. EndUpdate resets it to -1 if it names no
    // group.
    if (Updating()) {
        m_selectedButton = value;
        return;
    }
    // A running slide is completed first, so the new switch starts from its target.
    if (m_animating)
        FinishAnimation();
    // A negative value opens the first group, or means none when there are no groups. For example,
    // -5 with 3 groups gives 0.
    if (value < 0)
        value = ButtonCount() > 0 ? 0 : -1;
    if (value >= ButtonCount() || value == m_selectedButton)
        return;
    if (m_smoothScrolling)
        StartAnimation(value);
    else
        OpenGroup(value);
}

void TGXCustomOutlookBar::SetSelectedItem(int value)
{
    if (Updating()) {
        m_selectedItem = value;
        return;
    }
    // Any value below -1 means no selection.
    if (value < -1)
        value = -1;
    const TGXOutlookItems *group = Buttons(m_selectedButton);
    const int count = group ? group->Count() : 0;
    // A hidden item cannot be selected; asking for it clears the selection.
    if (const TGXOutlookItem *item = group ? group->Items(value) : nullptr; item && !item->Visible())
        value = -1;
    if (value == m_selectedItem || value >= count)
        return;
    m_selectedItem = value;
    const int perPage = ItemsPerPage();
    // Scrolls so that the item is on the page. With 4 per page and a top of 0, selecting 6 gives a
    // top of 3. Selecting an item at or above the top makes it the top.
    if (value > m_topIndex + perPage - 1)
        m_topIndex = value - (perPage - 1);
    else if (value <= m_topIndex)
        m_topIndex = value;
    // -1 would make the top -1, so the top falls back to 0.
    if (m_topIndex >= count || m_topIndex < 0)
        m_topIndex = 0;
    update();
    DoChange();
}

int TGXCustomOutlookBar::ItemsPerPage() const
{
    if (!Buttons(m_selectedButton))
        return 0;
    const int areaHeight = std::max(0, ClientRect().height() - ButtonCount() * ButtonHeight());
    // Each item takes a text line, the image, 12 pixels of padding and the spacing. For example,
    // an area of 200 with text 16, image 32 and spacing 0 fits 200 / 60 = 3 items.
    return areaHeight / (TextHeight(font()) + ImageSize().height() + 12 + m_spacing);
}

int TGXCustomOutlookBar::ButtonHeight() const
{
    return TextHeight(m_buttonFont) + 8;
}

void TGXCustomOutlookBar::SetAllowEditing(bool value)
{
    m_allowEditing = value;
    if (!value)
        CancelEdit();
    update();
}

void TGXCustomOutlookBar::SetBackground(const QPixmap &value)
{
    m_background = value;
    update();
}

void TGXCustomOutlookBar::SetButtonColor(const QColor &value)
{
    m_buttonColor = value;
    update();
}

void TGXCustomOutlookBar::SetColor(const QColor &value)
{
    m_color = value;
    update();
}

void TGXCustomOutlookBar::SetButtonFont(const QFont &value)
{
    m_buttonFont = value;
    update();
}

void TGXCustomOutlookBar::SetSelectedFont(const QFont &value)
{
    m_selectedFont = value;
    update();
}

void TGXCustomOutlookBar::SetItemHightlightFont(const QFont &value)
{
    m_itemHightlightFont = value;
    update();
}

void TGXCustomOutlookBar::SetFrameStyle(TGXOutlookFrameStyle value)
{
    m_frameStyle = value;
    update();
}

void TGXCustomOutlookBar::SetImages(const QList<QPixmap> &value)
{
    m_images = value;
    update();
}

void TGXCustomOutlookBar::SetItemHightlightColor(const QColor &value)
{
    m_itemHightlightColor = value;
    update();
}

void TGXCustomOutlookBar::SetScrollBtnStyle(TGXScrollBtnStyle value)
{
    m_scrollBtnStyle = value;
    update();
}

void TGXCustomOutlookBar::SetScrollDelay(int value)
{
    // Negative delays become 0, the shortest timer interval.
    m_scrollDelay = std::max(0, value);
}

void TGXCustomOutlookBar::SetSpacing(int value)
{
    m_spacing = value;
    update();
}

void TGXCustomOutlookBar::SetTopSpacing(int value)
{
    m_topSpacing = value;
    update();
}

void TGXCustomOutlookBar::SetStripAccChar(bool value)
{
    m_stripAccChar = value;
    update();
}

void TGXCustomOutlookBar::SetWordWrap(bool value)
{
    m_wordWrap = value;
    update();
}

TGXCustomOutlookBar::HitInfo TGXCustomOutlookBar::HitTest(const QPoint &pos) const
{
    // Scroll buttons lie over the item area, so they are tested first. Index 1 is up and 0 is
    // down.
    if (m_upButtonRect.contains(pos))
        return {HitScrollButton, 1};
    if (m_downButtonRect.contains(pos))
        return {HitScrollButton, 0};
    for (int i = 0; i < ButtonCount(); ++i) {
        // The rectangles are those stored at the last paint. Groups and items not laid out then
        // have empty rectangles and never match.
        if (m_groups[size_t(i)]->m_buttonRect.contains(pos))
            return {HitGroupButton, i};
    }
    if (const TGXOutlookItems *group = Buttons(m_selectedButton)) {
        for (int i = 0; i < group->Count(); ++i) {
            const TGXOutlookItem *item = group->Items(i);
            if (item->m_imageRect.contains(pos))
                return {HitItemImage, i};
            if (item->m_textRect.contains(pos))
                return {HitItemText, i};
        }
    }
    // A point on nothing gives the default HitNone.
    return {};
}

void TGXCustomOutlookBar::BeginUpdate()
{
    ++m_updateCount;
}

void TGXCustomOutlookBar::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored. Only the outermost one does the work
    // below.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    for (const auto &group : m_groups) {
        for (const auto &item : group->m_items) {
            // Links take their action defaults again, for items added or changed during the
            // update.
            if (item->m_actionLink)
                item->m_actionLink->TakeDefaults();
        }
    }
    // Values stored during the update may name nothing.
    if (!Buttons(m_selectedButton))
        m_selectedButton = -1;
    if (!OpenItem(m_selectedItem))
        m_selectedItem = -1;
    Changed();
}

void TGXCustomOutlookBar::Changed()
{
    if (Updating())
        return;
    // Outside updates, a bar with groups always has one open: the first, when none is.
    if (ButtonCount() > 0 && m_selectedButton < 0) {
        m_selectedButton = 0;
        m_selectedItem = -1;
        m_topIndex = 0;
    }
    update();
}

void TGXCustomOutlookBar::DoChange()
{
    if (!Updating())
        emit OnChange();
}

void TGXCustomOutlookBar::DoItemTextChange()
{
    if (!Updating())
        emit OnItemTextChange();
}

// --- Layout and painting ------------------------------------------------------

QRect TGXCustomOutlookBar::ClientRect() const
{
    // Leaves room for the one-pixel frame painted around the bar.
    return rect().adjusted(1, 1, -1, -1);
}

QSize TGXCustomOutlookBar::ImageSize() const
{
    if (m_images.isEmpty())
        return QSize(DefaultImageSide, DefaultImageSide);
    // The first image sets the size of every image box, in device-independent pixels.
    return m_images.first().deviceIndependentSize().toSize();
}

int TGXCustomOutlookBar::TextHeight(const QFont &font) const
{
    return QFontMetrics(font).height();
}

QString TGXCustomOutlookBar::DisplayCaption(const QString &caption) const
{
    return m_stripAccChar ? QString(caption).remove(QLatin1Char('&')) : caption;
}

int TGXCustomOutlookBar::CaptionFlags() const
{
    // Without stripping, Qt draws an & as an underline under the next character rather than as
    // text.
    return m_stripAccChar ? 0 : int(Qt::TextShowMnemonic);
}

TGXCustomOutlookBar::Layout TGXCustomOutlookBar::ComputeLayout(int group, int topIndex) const
{
    Layout layout;
    const QRect client = ClientRect();
    const int count = ButtonCount();
    const int height = layout.ButtonHeight = ButtonHeight();
    // The buttons up to the open group sit at the top, the others at the bottom.
    const int lastTop = group < 0 ? count - 1 : group;
    int y = client.top();
    for (int i = 0; i <= lastTop; ++i, y += height)
        layout.Buttons.append(QRect(client.left(), y, client.width(), height));
    // Top of the first bottom button. With a client bottom edge of 300, buttons 20 high and 2
    // below, this is 260.
    const int areaEnd = bottomOf(client) - (count - 1 - lastTop) * height;
    for (int i = lastTop + 1; i < count; ++i)
        layout.Buttons.append(QRect(client.left(), areaEnd + (i - lastTop - 1) * height, client.width(), height));
    const TGXOutlookItems *items = Buttons(group);
    // With no open group there is no item area, and no items or scroll buttons.
    if (!items)
        return layout;
    layout.Area = QRect(client.left(), y, client.width(), std::max(0, areaEnd - y));

    const QSize image = ImageSize();
    const QFontMetrics metrics(font());
    const int textWidth = std::max(0, client.width() - 4);
    int itemTop = layout.Area.top() + m_topSpacing;
    bool moreBelow = false;
    // Items above the top index and hidden items take no space.
    for (int i = std::max(0, topIndex); i < items->Count(); ++i) {
        const TGXOutlookItem *item = items->Items(i);
        if (!item->Visible())
            continue;
        int captionHeight = metrics.height();
        if (m_wordWrap) {
            // A very tall bound measures the wrapped caption without limiting its height.
            const QRect bounds(0, 0, textWidth, 0x10000);
            captionHeight = metrics.boundingRect(bounds, Qt::AlignHCenter | Qt::TextWordWrap | CaptionFlags(),
                                                 DisplayCaption(item->Caption()))
                                .height();
        }
        const int itemHeight = image.height() + 4 + captionHeight + m_spacing;
        // An item reaching the area's bottom edge, even just touching it, is left out and brings
        // the down button.
        if (itemTop + itemHeight >= bottomOf(layout.Area)) {
            moreBelow = true;
            break;
        }
        ItemPlace place;
        place.Index = i;
        const int itemBottom = itemTop + itemHeight;
        if (isRowStyle(m_frameStyle)) {
            // With editing allowed, a row box covers only the image. This leaves the text below as
            // its own hit target. Without editing, the box spans the whole item and the text
            // rectangle has zero height.
            const int boxHeight = m_allowEditing ? image.height() + 8 : itemHeight;
            place.Image = QRect(client.left(), itemTop, client.width(), boxHeight);
        } else {
            const int boxWidth = image.width() + 8;
            place.Image = QRect(client.left() + (client.width() - boxWidth) / 2, itemTop, boxWidth, image.height() + 8);
        }
        // The text hit area runs from under the image box to the item's bottom.
        place.Text = QRect(client.left() + 2, bottomOf(place.Image), textWidth,
                           std::max(0, itemBottom - bottomOf(place.Image)));
        // The caption is drawn 8 pixels below the image, which can differ from the text hit area.
        place.Caption = QRect(client.left() + 2, itemTop + image.height() + 8, textWidth, captionHeight);
        layout.Items.append(place);
        itemTop = itemBottom;
    }

    const QRect area = layout.Area;
    const auto scrollButton = [&](bool up) {
        if (m_scrollBtnStyle == sbSlider)
            return QRect(area.left(), up ? area.top() : bottomOf(area) - SliderHeight, area.width(), SliderHeight);
        const int side = m_scrollButtonSize;
        const int left = area.left() + area.width() - 4 - side;
        return QRect(left, up ? area.top() + 4 : bottomOf(area) - 4 - side, side, side);
    };
    if (moreBelow)
        layout.DownButton = scrollButton(false);
    // The up button appears only once the list is scrolled.
    if (topIndex > 0)
        layout.UpButton = scrollButton(true);
    return layout;
}

TGXCustomOutlookBar::View TGXCustomOutlookBar::CurrentView() const
{
    return View{m_selectedButton, m_topIndex, m_selectedItem, m_hoverState, m_mouseState};
}

void TGXCustomOutlookBar::StoreLayout(const Layout &layout)
{
    // All rectangles are cleared first, so groups and items missing from this layout cannot be
    // hit.
    for (const auto &group : m_groups) {
        group->m_buttonRect = QRect();
        for (const auto &item : group->m_items)
            item->m_imageRect = item->m_textRect = QRect();
    }
    for (int i = 0; i < ButtonCount() && i < layout.Buttons.size(); ++i)
        m_groups[size_t(i)]->m_buttonRect = layout.Buttons[i];
    if (const TGXOutlookItems *group = Buttons(m_selectedButton)) {
        for (const ItemPlace &place : layout.Items) {
            // The layout has to be computed for the open group, as paintEvent does, so that every
            // place names an item of this group.
            TGXOutlookItem *item = group->Items(place.Index);
            item->m_imageRect = place.Image;
            item->m_textRect = place.Text;
        }
    }
    m_upButtonRect = layout.UpButton;
    m_downButtonRect = layout.DownButton;
}

void TGXCustomOutlookBar::PaintBar(QPainter &painter, const Layout &layout, const View &view) const
{
    const QPalette colours = palette();
    painter.fillRect(rect(), m_color);
    drawFrame(painter, rect(), colours.color(QPalette::Dark), colours.color(QPalette::Light));

    painter.setFont(m_buttonFont);
    for (int i = 0; i < layout.Buttons.size(); ++i) {
        const QRect &button = layout.Buttons[i];
        // The pressed button is drawn sunken, with its caption shifted one pixel.
        const bool held = view.Mouse == HitInfo{HitGroupButton, i};
        painter.fillRect(button, m_buttonColor);
        if (held)
            drawFrame(painter, button, colours.color(QPalette::Dark), colours.color(QPalette::Light));
        else
            drawFrame(painter, button, colours.color(QPalette::Light), colours.color(QPalette::Dark));
        painter.setPen(colours.color(QPalette::ButtonText));
        painter.drawText(held ? button.translated(1, 1) : button, Qt::AlignCenter | Qt::TextSingleLine,
                         m_groups[size_t(i)]->Caption());
    }

    // With no open group the area is empty and only the buttons are drawn.
    if (layout.Area.isEmpty())
        return;
    if (m_background.isNull())
        painter.fillRect(layout.Area, m_color);
    else
        painter.drawTiledPixmap(layout.Area, m_background);
    drawFrame(painter, layout.Area, Qt::black, colours.color(QPalette::Light));

    const TGXOutlookItems *group = Buttons(view.Group);
    for (const ItemPlace &place : layout.Items)
        PaintItem(painter, place, *group->Items(place.Index), view);
    if (!layout.DownButton.isEmpty())
        PaintScrollButton(painter, layout.DownButton, false, view.Mouse == HitInfo{HitScrollButton, 0});
    if (!layout.UpButton.isEmpty())
        PaintScrollButton(painter, layout.UpButton, true, view.Mouse == HitInfo{HitScrollButton, 1});
}

void TGXCustomOutlookBar::PaintItem(QPainter &painter, const ItemPlace &place, const TGXOutlookItem &item,
                                    const View &view) const
{
    enum class Frame { None, Raised, Sunken };
    const int index = place.Index;
    const bool held = view.Mouse == HitInfo{HitItemImage, index};
    const bool pointed = held || view.Hover == HitInfo{HitItemImage, index};
    // While another item image is held down, the selected item loses its selected look.
    const bool pressedElsewhere = view.Mouse.Kind == HitItemImage && !held;
    const bool selected = index == view.SelectedItem && !pressedElsewhere;

    Frame frame = Frame::None;
    bool highlight = false;
    if (pointed) {
        // Raised styles highlight a pointed item only while no mouse button is held. A selected
        // item in a button style keeps its sunken frame rather than the raised one.
        if (isRaisedStyle(m_frameStyle) && view.Mouse.Kind == HitNone) {
            highlight = true;
            if (!(isButtonStyle(m_frameStyle) && selected))
                frame = Frame::Raised;
        } else if (isLoweredStyle(m_frameStyle) || held) {
            highlight = true;
            frame = Frame::Sunken;
        }
    }
    const bool selectedLook = selected || held;
    if (selectedLook && isButtonStyle(m_frameStyle))
        frame = Frame::Sunken;
    // fsNone draws no frame, but the highlight fill still shows.
    if (m_frameStyle == fsNone)
        frame = Frame::None;

    const QPalette colours = palette();
    if (highlight && m_itemHightlightColor.isValid())
        painter.fillRect(place.Image, m_itemHightlightColor);
    if (frame == Frame::Raised)
        drawFrame(painter, place.Image, colours.color(QPalette::Midlight), colours.color(QPalette::Shadow));
    else if (frame == Frame::Sunken)
        drawFrame(painter, place.Image, colours.color(QPalette::Shadow), colours.color(QPalette::Midlight));

    // An image index outside the list draws no picture, only the caption.
    if (item.ImageIndex() >= 0 && item.ImageIndex() < m_images.size()) {
        // Centred across the box, which for the row styles is the whole row.
        const QSize image = ImageSize();
        const QRect target(place.Image.left() + (place.Image.width() - image.width()) / 2, place.Image.top() + 4,
                           image.width(), image.height());
        painter.drawPixmap(target, m_images[item.ImageIndex()]);
    }

    // Font priority: the selected font for selected or held items, then the highlight font, then
    // the widget font.
    painter.setFont(selectedLook ? m_selectedFont : highlight ? m_itemHightlightFont : font());
    painter.setPen(colours.color(QPalette::WindowText));
    const QString caption = DisplayCaption(item.Caption());
    if (m_wordWrap) {
        painter.drawText(place.Caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | CaptionFlags(), caption);
    } else {
        const QString shown = painter.fontMetrics().elidedText(caption, Qt::ElideRight, place.Caption.width(),
                                                               CaptionFlags());
        painter.drawText(place.Caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | CaptionFlags(), shown);
    }
}

void TGXCustomOutlookBar::PaintScrollButton(QPainter &painter, const QRect &rect, bool up, bool held) const
{
    painter.fillRect(rect, m_buttonColor);
    if (m_scrollBtnStyle == sbSlider) {
        const QPalette colours = palette();
        drawFrame(painter, rect, colours.color(QPalette::Light), colours.color(QPalette::Dark));
    } else if (held) {
        drawFrame(painter, rect, Qt::black, Qt::white);
    } else {
        drawFrame(painter, rect, Qt::white, Qt::black);
    }

    // A small triangle; its base is twice its height.
    const int half = std::max(2, std::min(rect.height() / 2 - 2, 4));
    QPoint centre = rect.center();
    if (held)
        centre += QPoint(1, 1);
    const int tipY = up ? centre.y() - half / 2 : centre.y() + half / 2;
    const int baseY = up ? tipY + half : tipY - half;
    const QPoint triangle[3] = {QPoint(centre.x(), tipY), QPoint(centre.x() - half, baseY),
                                QPoint(centre.x() + half, baseY)};
    // The painter state is restored so that the black pen and brush do not carry over.
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawPolygon(triangle, 3);
    painter.restore();
}

QPixmap TGXCustomOutlookBar::RenderPicture(const View &view) const
{
    // Rendered at the screen's pixel ratio, so the slide is as sharp as a normal paint.
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    // No StoreLayout here, so rendering pictures leaves the hit rectangles alone.
    PaintBar(painter, ComputeLayout(view.Group, view.TopIndex), view);
    return picture;
}

void TGXCustomOutlookBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_animating) {
        PaintAnimation(painter);
        return;
    }
    const Layout layout = ComputeLayout(m_selectedButton, m_topIndex);
    // The rectangles are stored on each paint; HitTest relies on them until the next one.
    StoreLayout(layout);
    PaintBar(painter, layout, CurrentView());
}

// --- Sliding animation --------------------------------------------------------

void TGXCustomOutlookBar::OpenGroup(int group)
{
    // A pending caption edit belongs to an item of the old group, so it is accepted before the
    // switch.
    if (m_editing)
        AcceptEdit();
    m_selectedButton = group;
    m_selectedItem = -1;
    m_topIndex = 0;
    // The candidate was an item of the group left behind.
    m_editCandidate = -1;
    Changed();
    DoChange();
}

void TGXCustomOutlookBar::StartAnimation(int target)
{
    const int source = m_selectedButton;
    // A hidden bar, or a bar with no open group, switches at once.
    if (!isVisible() || source < 0) {
        OpenGroup(target);
        return;
    }
    if (m_editing)
        AcceptEdit();
    const Layout from = ComputeLayout(source, m_topIndex);
    const Layout to = ComputeLayout(target, 0);
    const int distance = from.Area.height();
    // With no item area there is nothing to slide.
    if (distance <= 0) {
        OpenGroup(target);
        return;
    }
    // Opening a group further down moves the band between the two groups'
    // buttons up; one further up moves it down.
    const int top = target > source ? from.Area.top() : to.Area.top();
    const int bottom = target > source ? bottomOf(to.Area) : bottomOf(from.Area);
    m_animBand = QRect(0, top, width(), bottom - top);
    // Both pictures are rendered without hover or press states.
    m_animFrom = RenderPicture(View{source, m_topIndex, m_selectedItem, {}, {}});
    m_animTo = RenderPicture(View{target, 0, -1, {}, {}});
    m_animSource = source;
    m_animTarget = target;
    m_animDistance = distance;
    m_animMoved = 0;
    m_animating = true;
    // Each timeout moves the band SlideStep pixels. A distance of 200 takes 40 steps.
    m_animTimer->start(m_scrollDelay);
}

void TGXCustomOutlookBar::AnimationStep()
{
    // The last step is cut to the distance, so the slide ends exactly.
    m_animMoved = std::min(m_animDistance, m_animMoved + SlideStep);
    update();
    if (m_animMoved >= m_animDistance)
        FinishAnimation();
}

void TGXCustomOutlookBar::FinishAnimation()
{
    if (!m_animating)
        return;
    m_animTimer->stop();
    m_animating = false;
    m_animFrom = m_animTo = QPixmap();
    // Opening happens only now, so OnChange comes after the slide.
    OpenGroup(m_animTarget);
}

void TGXCustomOutlookBar::PaintAnimation(QPainter &painter) const
{
    const qreal ratio = m_animFrom.devicePixelRatio();
    const auto copy = [&](const QPixmap &picture, int toY, int fromY, int height) {
        if (height <= 0)
            return;
        const QRect target(0, toY, width(), height);
        const QRectF source(0, fromY * ratio, width() * ratio, height * ratio);
        painter.drawPixmap(target, picture, source);
    };
    // The whole old picture is the base; the band is drawn over it.
    painter.drawPixmap(0, 0, m_animFrom);
    const int top = m_animBand.top();
    const int length = m_animBand.height();
    const int moved = m_animMoved;
    if (m_animTarget > m_animSource) {
        // The old band moves up; the new group's items come in from below.
        copy(m_animFrom, top, top + moved, length - moved);
        copy(m_animTo, top + length - moved, top + length - m_animDistance, moved);
    } else {
        // The old band moves down; the new group's items come in from above.
        copy(m_animTo, top, top + m_animDistance - moved, moved);
        copy(m_animFrom, top + moved, top, length - moved);
    }
}

// --- Mouse --------------------------------------------------------------------

TGXOutlookItem *TGXCustomOutlookBar::OpenItem(int index) const
{
    const TGXOutlookItems *group = Buttons(m_selectedButton);
    return group ? group->Items(index) : nullptr;
}

bool TGXCustomOutlookBar::CanChange()
{
    bool canChange = true;
    emit OnChanging(canChange);
    return canChange;
}

void TGXCustomOutlookBar::SetTopIndex(int value)
{
    const TGXOutlookItems *group = Buttons(m_selectedButton);
    const int count = group ? group->Count() : 0;
    // The top index stays within 0 to count − 1, so scrolling past either end does nothing.
    m_topIndex = std::clamp(value, 0, std::max(0, count - 1));
    update();
}

void TGXCustomOutlookBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Presses during a slide are ignored.
    if (m_animating)
        return;
    if (m_editing)
        AcceptEdit();
    const HitInfo hit = HitTest(event->position().toPoint());
    if (m_allowEditing) {
        // A first press on an item makes it the edit candidate. A later press on the same item's
        // text starts editing.
        if (hit.Kind == HitItemText && hit.Index == m_editCandidate)
            StartEdit();
        else if (hit.Kind == HitItemText || hit.Kind == HitItemImage)
            m_editCandidate = hit.Index;
        else
            m_editCandidate = -1;
    }
    m_mouseState = hit;
    // Hover is cleared while a button is held.
    m_hoverState = HitInfo();
    update();
}

void TGXCustomOutlookBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_animating)
        return;
    const HitInfo pressed = m_mouseState;
    m_mouseState = m_hoverState = HitInfo();
    // Handlers run by Act may delete the bar. The guard keeps the repaint off a deleted widget.
    QPointer<TGXCustomOutlookBar> self(this);
    // Like any button, a press counts only when released where it began.
    if (pressed.Kind != HitNone && HitTest(event->position().toPoint()) == pressed)
        Act(pressed);
    if (self)
        update();
}

void TGXCustomOutlookBar::Act(const HitInfo &hit)
{
    // Handlers run from here may change the bar or free items: items are
    // looked up again after each of them.
    QPointer<TGXCustomOutlookBar> self(this);
    switch (hit.Kind) {
    case HitGroupButton:
        // OnChanging passes canChange by reference, so a directly connected handler can veto the
        // switch.
        if (CanChange() && self)
            SetSelectedButton(hit.Index);
        break;
    case HitItemImage:
        if (!CanChange() || !self)
            break;
        // Disabled or missing items are neither selected nor clicked, but OnItemClick is still
        // emitted.
        if (OpenItem(hit.Index) && OpenItem(hit.Index)->Enabled()) {
            SetSelectedItem(hit.Index);
            if (TGXOutlookItem *item = self ? OpenItem(hit.Index) : nullptr)
                item->Click();
        }
        if (self)
            emit OnItemClick();
        break;
    case HitScrollButton:
        // Up lowers the top index and down raises it; SetTopIndex clamps the result.
        SetTopIndex(m_topIndex + (hit.Index == 1 ? -1 : 1));
        break;
    case HitItemText:
        if (OpenItem(hit.Index) && OpenItem(hit.Index)->Enabled())
            SetSelectedItem(hit.Index);
        if (!self)
            break;
        // Emitted for any text press, even on a disabled item.
        emit OnItemTextClick();
        // A disabled item never runs, whichever part of it is clicked.
        if (TGXOutlookItem *item = self ? OpenItem(hit.Index) : nullptr; item && item->Enabled())
            item->Click();
        break;
    case HitNone:
        break;
    }
}

void TGXCustomOutlookBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_animating)
        return;
    const HitInfo hit = HitTest(event->position().toPoint());
    // Repaints only when the hover target changes.
    if (hit == m_hoverState)
        return;
    m_hoverState = hit;
    update();
}

void TGXCustomOutlookBar::leaveEvent(QEvent *event)
{
    // Only image hover changes how an item looks, so only that is cleared on leaving.
    if (m_hoverState.Kind == HitItemImage) {
        m_hoverState = HitInfo();
        update();
    }
    QWidget::leaveEvent(event);
}

void TGXCustomOutlookBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A bar shown with groups but none open opens the first.
    if (ButtonCount() > 0 && m_selectedButton < 0)
        Changed();
}

void TGXCustomOutlookBar::resizeEvent(QResizeEvent *event)
{
    // The pictures of a running slide no longer fit.
    if (m_animating)
        FinishAnimation();
    QWidget::resizeEvent(event);
}

// --- In-place edit ------------------------------------------------------------

void TGXCustomOutlookBar::StartEdit()
{
    const TGXOutlookItem *item = OpenItem(m_editCandidate);
    if (!item)
        return;
    // The line edit is created on first use and kept for later edits.
    if (!m_edit) {
        m_edit = new QLineEdit(this);
        m_edit->setFrame(false);
        m_edit->installEventFilter(this);
        connect(m_edit, &QLineEdit::returnPressed, this, &TGXCustomOutlookBar::AcceptEdit);
    }
    const QRect text = item->TextRect();
    // The edit covers the item's text hit area, at the edit's own preferred height.
    m_edit->setGeometry(text.left(), text.top(), text.width(), m_edit->sizeHint().height());
    m_edit->setText(item->Caption());
    m_edit->selectAll();
    m_edit->show();
    m_edit->setFocus();
    m_editing = true;
}

void TGXCustomOutlookBar::AcceptEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    m_edit->hide();
    // The edited item is the candidate: a disabled item is edited but never
    // becomes the selected one.
    TGXOutlookItem *item = OpenItem(m_editCandidate);
    if (item)
        item->SetCaption(m_edit->text());
    update();
    if (item)
        DoItemTextChange();
}

void TGXCustomOutlookBar::CancelEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    m_edit->hide();
    update();
}

bool TGXCustomOutlookBar::eventFilter(QObject *watched, QEvent *event)
{
    // Escape cancels the edit and is consumed, so the line edit does not see it.
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        CancelEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TGXCustomOutlookBar::ItemRemoved(TGXOutlookItems *group, int index)
{
    if (group != Buttons(m_selectedButton))
        return;
    // Removing the selected item clears the selection, which emits OnChange.
    if (index == m_selectedItem)
        SetSelectedItem(-1);
    else if (index < m_selectedItem)
        --m_selectedItem; // the selection stays on the same item
    // Removing the edit candidate ends any edit of it without saving.
    if (index == m_editCandidate) {
        CancelEdit();
        m_editCandidate = -1;
    } else if (index < m_editCandidate) {
        --m_editCandidate;
    }
    // A first item past the shortened list would leave the area blank.
    const int remaining = group->Count() - 1;
    // For example, with 5 items and a top of 4, deleting one leaves 4, and the top becomes 3.
    if (m_topIndex > 0 && m_topIndex >= remaining)
        m_topIndex = std::max(0, remaining - 1);
    // Press and hover indexes may now name shifted items, so both are cleared.
    m_mouseState = m_hoverState = HitInfo();
}
