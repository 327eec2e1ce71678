#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QPainter;
class QTimer;
class TGXCustomOutlookBar;
class TGXOutlookItem;
class TGXOutlookItems;

// Binds an item to an action. The action's text, enabled and visible state
// reach the item where the item still holds its default; afterwards a value
// keeps following the action for as long as the item still shows what the
// action last gave it.
class TGXItemActionLink : public QObject
{
    Q_OBJECT

public:
    TGXItemActionLink(TGXOutlookItem *item, QAction *action);

    // Null once the action is destroyed.
    QAction *Action() const { return m_action.data(); }
    // Gives the item the action's values where it still has its defaults.
    void TakeDefaults();
    // Triggers the action when it exists and is enabled.
    void Execute() const;

private:
    void ActionChanged();
    void Remember();

    TGXOutlookItem *m_item;
    QPointer<QAction> m_action;
    QString m_text;
    bool m_enabled = true;
    bool m_visible = true;
};

// One entry of a group: a large image with a caption under it.
class TGXOutlookItem
{
public:
    explicit TGXOutlookItem(TGXOutlookItems *group);
    ~TGXOutlookItem();

    TGXOutlookItem(const TGXOutlookItem &) = delete;
    TGXOutlookItem &operator=(const TGXOutlookItem &) = delete;

    TGXOutlookItems *Group() const { return m_group; }

    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

    QAction *Action() const;
    // Null unbinds the item.
    void SetAction(QAction *action);

    // The item's own click handler; it runs in place of the action.
    const std::function<void()> &OnClick() const { return m_onClick; }
    void SetOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }

    // Where the last paint put the item, in bar coordinates; empty while
    // the item is not shown.
    QRect ImageRect() const { return m_imageRect; }
    QRect TextRect() const { return m_textRect; }

    // Copies Action, ImageIndex, Caption, Enabled and Visible.
    void Assign(const TGXOutlookItem &source);
    // Runs the item: its own handler, else its enabled action.
    void Click();

private:
    friend class TGXCustomOutlookBar;

    void Changed();

    TGXOutlookItems *m_group;
    int m_imageIndex = -1;
    QString m_caption;
    bool m_enabled = true;
    QRect m_imageRect;
    QRect m_textRect;
    int m_tag = 0;
    bool m_visible = true;
    std::unique_ptr<TGXItemActionLink> m_actionLink;
    std::function<void()> m_onClick;
};

// One group of the bar: a button and the items shown while it is open.
class TGXOutlookItems
{
public:
    explicit TGXOutlookItems(TGXCustomOutlookBar *bar);
    ~TGXOutlookItems();

    TGXOutlookItems(const TGXOutlookItems &) = delete;
    TGXOutlookItems &operator=(const TGXOutlookItems &) = delete;

    TGXCustomOutlookBar *Bar() const { return m_bar; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    bool Visible() const { return m_visible; }
    // The group button's place at the last paint.
    QRect ButtonRect() const { return m_buttonRect; }

    int Count() const { return int(m_items.size()); }
    // Null for an index out of range.
    TGXOutlookItem *Items(int index) const;
    TGXOutlookItem *Add();
    void Delete(int index);
    // Copies the caption and every item.
    void Assign(const TGXOutlookItems &source);

private:
    friend class TGXCustomOutlookBar;
    friend class TGXOutlookItem;

    void Changed();

    TGXCustomOutlookBar *m_bar;
    QString m_caption;
    QRect m_buttonRect;
    bool m_visible = true;
    std::vector<std::unique_ptr<TGXOutlookItem>> m_items;
};

// The navigation bar: a column of group buttons with the open group's items
// between them, painted entirely by the bar.
class TGXCustomOutlookBar : public QWidget
{
    Q_OBJECT

public:
    enum TGXOutlookFrameStyle { fsRaised, fsLowered, fsButton, fsNone, fsRowRaised, fsRowLowered, fsRowButton };
    Q_ENUM(TGXOutlookFrameStyle)
    enum TGXScrollBtnStyle { sbButton, sbSlider };
    Q_ENUM(TGXScrollBtnStyle)

    // What a point of the bar lies on.
    enum HitKind { HitNone = 0, HitGroupButton = 1, HitItemImage = 2, HitScrollButton = 3, HitItemText = 4 };
    struct HitInfo
    {
        HitKind Kind = HitNone;
        int Index = -1; // the group, the item, or 1 up and 0 down for scroll buttons
        bool operator==(const HitInfo &) const = default;
    };

    explicit TGXCustomOutlookBar(QWidget *parent = nullptr);
    ~TGXCustomOutlookBar() override;

    // Groups, in button order.
    int ButtonCount() const { return int(m_groups.size()); }
    TGXOutlookItems *Buttons(int index) const;
    TGXOutlookItems *AddGroup(const QString &caption = QString());
    void Clear();

    int SelectedButton() const { return m_selectedButton; }
    void SetSelectedButton(int value);
    int SelectedItem() const { return m_selectedItem; }
    void SetSelectedItem(int value);
    int TopIndex() const { return m_topIndex; }
    // Whole items that fit in the items area as it is now.
    int ItemsPerPage() const;
    int ButtonHeight() const;

    bool AllowEditing() const { return m_allowEditing; }
    void SetAllowEditing(bool value);
    QPixmap Background() const { return m_background; }
    void SetBackground(const QPixmap &value);
    QColor ButtonColor() const { return m_buttonColor; }
    void SetButtonColor(const QColor &value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);
    QFont ButtonFont() const { return m_buttonFont; }
    void SetButtonFont(const QFont &value);
    QFont SelectedFont() const { return m_selectedFont; }
    void SetSelectedFont(const QFont &value);
    QFont ItemHightlightFont() const { return m_itemHightlightFont; }
    void SetItemHightlightFont(const QFont &value);
    TGXOutlookFrameStyle FrameStyle() const { return m_frameStyle; }
    void SetFrameStyle(TGXOutlookFrameStyle value);
    // Images of the items; without any, items count as 32x32 images.
    QList<QPixmap> Images() const { return m_images; }
    void SetImages(const QList<QPixmap> &value);
    // Invalid: no highlight fill.
    QColor ItemHightlightColor() const { return m_itemHightlightColor; }
    void SetItemHightlightColor(const QColor &value);
    TGXScrollBtnStyle ScrollBtnStyle() const { return m_scrollBtnStyle; }
    void SetScrollBtnStyle(TGXScrollBtnStyle value);
    int ScrollDelay() const { return m_scrollDelay; }
    void SetScrollDelay(int value);
    bool SmoothScrolling() const { return m_smoothScrolling; }
    void SetSmoothScrolling(bool value) { m_smoothScrolling = value; }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value);
    int TopSpacing() const { return m_topSpacing; }
    void SetTopSpacing(int value);
    bool StripAccChar() const { return m_stripAccChar; }
    void SetStripAccChar(bool value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);

    // The scroll buttons' places at the last paint; empty when not shown.
    QRect UpButtonRect() const { return m_upButtonRect; }
    QRect DownButtonRect() const { return m_downButtonRect; }
    bool Animating() const { return m_animating; }
    bool Editing() const { return m_editing; }
    int EditCandidate() const { return m_editCandidate; }

    HitInfo HitTest(const QPoint &pos) const;

    // While an update runs the bar stands still: selections are only
    // stored and no change is reported. Ending it lets items take their
    // actions' values again and opens the first group when none is.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }

signals:
    void OnChange();
    void OnItemClick();
    void OnItemTextClick();
    void OnItemTextChange();
    // A handler clears canChange to keep the open group or item.
    void OnChanging(bool &canChange);

protected:
    // Opens the first group when none is and repaints.
    virtual void Changed();
    virtual void DoChange();
    virtual void DoItemTextChange();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TGXOutlookItem;
    friend class TGXOutlookItems;

    // One item as a paint lays it out.
    struct ItemPlace
    {
        int Index;
        QRect Image;
        QRect Text;
        QRect Caption;
    };
    // The whole bar for one open group and first item.
    struct Layout
    {
        int ButtonHeight = 0;
        QList<QRect> Buttons;
        QRect Area;
        QList<ItemPlace> Items;
        QRect UpButton;
        QRect DownButton;
    };
    Layout ComputeLayout(int group, int topIndex) const;
    QRect ClientRect() const;
    QSize ImageSize() const;
    int TextHeight(const QFont &font) const;
    QString DisplayCaption(const QString &caption) const;
    int CaptionFlags() const;

    // What one picture of the bar shows: the bar as it is, or a group as
    // it opens (for the sliding animation).
    struct View
    {
        int Group = -1;
        int TopIndex = 0;
        int SelectedItem = -1;
        HitInfo Hover;
        HitInfo Mouse;
    };
    View CurrentView() const;
    void PaintBar(QPainter &painter, const Layout &layout, const View &view) const;
    void PaintItem(QPainter &painter, const ItemPlace &place, const TGXOutlookItem &item, const View &view) const;
    void PaintScrollButton(QPainter &painter, const QRect &rect, bool up, bool held) const;
    void PaintAnimation(QPainter &painter) const;
    void StoreLayout(const Layout &layout);
    QPixmap RenderPicture(const View &view) const;

    TGXOutlookItem *OpenItem(int index) const;
    bool CanChange();
    void Act(const HitInfo &hit);
    void SetTopIndex(int value);

    void OpenGroup(int group);
    void StartAnimation(int target);
    void AnimationStep();
    void FinishAnimation();

    void StartEdit();
    void AcceptEdit();
    void CancelEdit();

    void ItemRemoved(TGXOutlookItems *group, int index);

    std::vector<std::unique_ptr<TGXOutlookItems>> m_groups;
    int m_selectedButton = -1;
    int m_selectedItem = -1;
    int m_topIndex = 0;
    QRect m_upButtonRect;
    QRect m_downButtonRect;
    QPixmap m_background;
    QFont m_buttonFont;
    QFont m_selectedFont;
    QFont m_itemHightlightFont;
    TGXOutlookFrameStyle m_frameStyle = fsButton;
    int m_spacing = 10;
    int m_topSpacing = 4;
    bool m_wordWrap = false;
    HitInfo m_mouseState;
    HitInfo m_hoverState;
    bool m_smoothScrolling = true;
    int m_scrollDelay = 5;
    bool m_allowEditing = false;
    int m_editCandidate = -1;
    bool m_editing = false;
    QLineEdit *m_edit = nullptr;
    QList<QPixmap> m_images;
    int m_scrollButtonSize = 16;
    TGXScrollBtnStyle m_scrollBtnStyle = sbButton;
    QColor m_color;
    QColor m_buttonColor;
    QColor m_itemHightlightColor;
    bool m_stripAccChar = true;
    int m_updateCount = 0;

    // The sliding animation: the pictures before and after, the band of
    // the bar that moves, and how far it has moved.
    bool m_animating = false;
    int m_animSource = -1;
    int m_animTarget = -1;
    QTimer *m_animTimer = nullptr;
    QPixmap m_animFrom;
    QPixmap m_animTo;
    QRect m_animBand;
    int m_animDistance = 0;
    int m_animMoved = 0;
};

// The bar as windows use it: the same bar with its settings as properties.
class TFEGXOutlookBar : public TGXCustomOutlookBar
{
    Q_OBJECT
    Q_PROPERTY(bool AllowEditing READ AllowEditing WRITE SetAllowEditing)
    Q_PROPERTY(QPixmap Background READ Background WRITE SetBackground)
    Q_PROPERTY(QColor ButtonColor READ ButtonColor WRITE SetButtonColor)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont ButtonFont READ ButtonFont WRITE SetButtonFont)
    Q_PROPERTY(QFont SelectedFont READ SelectedFont WRITE SetSelectedFont)
    Q_PROPERTY(QFont ItemHightlightFont READ ItemHightlightFont WRITE SetItemHightlightFont)
    Q_PROPERTY(TGXCustomOutlookBar::TGXOutlookFrameStyle FrameStyle READ FrameStyle WRITE SetFrameStyle)
    Q_PROPERTY(QColor ItemHightlightColor READ ItemHightlightColor WRITE SetItemHightlightColor)
    Q_PROPERTY(TGXCustomOutlookBar::TGXScrollBtnStyle ScrollBtnStyle READ ScrollBtnStyle WRITE SetScrollBtnStyle)
    Q_PROPERTY(int ScrollDelay READ ScrollDelay WRITE SetScrollDelay)
    Q_PROPERTY(bool SmoothScrolling READ SmoothScrolling WRITE SetSmoothScrolling)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int TopSpacing READ TopSpacing WRITE SetTopSpacing)
    Q_PROPERTY(bool StripAccChar READ StripAccChar WRITE SetStripAccChar)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int SelectedButton READ SelectedButton WRITE SetSelectedButton)
    Q_PROPERTY(int SelectedItem READ SelectedItem WRITE SetSelectedItem)

public:
    using TGXCustomOutlookBar::TGXCustomOutlookBar;
};
