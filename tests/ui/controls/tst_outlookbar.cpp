/*
 * Drives TFEGXOutlookBar, a bar of groups (TGXOutlookItems) that each hold items (TGXOutlookItem),
 * through selection, scrolling, hit testing, clicks and vetoes, in-place editing, QAction links,
 * caption drawing, sliding and update batching. ShownBar shows the bar and paints it after each
 * click, so item rectangles, scroll buttons and hit tests follow the current state. Caption
 * pictures are checked against referenceCaption, which draws the expected text with a QPainter on
 * the bar's colour. Signals are counted with QSignalSpy, created only after a test's starting
 * state is set, so setup changes are not counted.
 */
#include "ui/controls/outlookbar.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using Bar = TGXCustomOutlookBar;

namespace {

// A bar on screen with groups of enabled items named "G<g> I<i>"; it does
// not slide unless a test asks for it.
struct ShownBar
{
    // The object is the derived TFEGXOutlookBar; the Bar alias names the base whose enums, signals
    // and HitInfo the tests use.
    TFEGXOutlookBar bar;

    explicit ShownBar(int groups, int items = 0)
    {
        bar.SetSmoothScrolling(false);
        for (int g = 0; g < groups; ++g) {
            TGXOutlookItems *group = bar.AddGroup(QStringLiteral("Group %1").arg(g));
            for (int i = 0; i < items; ++i)
                group->Add()->SetCaption(QStringLiteral("G%1 I%2").arg(g).arg(i));
        }
        // Shown and painted at once, so item rectangles exist before the first click.
        bar.show();
        paint();
    }

    // The rectangles that hit testing uses are those of the last paint.
    void paint() { bar.grab(); }
    // Items of the open group; only meaningful while some group is open.
    TGXOutlookItem *item(int index) const { return bar.Buttons(bar.SelectedButton())->Items(index); }
    void click(const QPoint &point)
    {
        // Painting after every click keeps the rectangles of the next lookup in step with the new
        // state.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, point);
        paint();
    }
    void clickImage(int index) { click(item(index)->ImageRect().center()); }
    void clickText(int index) { click(item(index)->TextRect().center()); }
    // The in-place edit box is looked up among the bar's children.
    QLineEdit *edit() const { return bar.findChild<QLineEdit *>(); }
};

// What the bar should draw for a caption in its text rectangle: the
// caption centred at the top, on the bar's colour.
QImage referenceCaption(const Bar &bar, const QSize &size, const QString &text, int flags)
{
    // RGB32 matches the format the grabbed pictures are converted to, so the images compare pixel
    // for pixel.
    QImage image(size, QImage::Format_RGB32);
    image.fill(bar.Color());
    QPainter painter(&image);
    painter.setFont(bar.font());
    painter.setPen(bar.palette().color(QPalette::WindowText));
    // flags adds Qt::TextShowMnemonic to underline the accelerator letter, or 0 to draw the text
    // as given.
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | flags, text);
    return image;
}

} // namespace

class TestOutlookBar : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAndEmptyBar()
    {
        TFEGXOutlookBar bar;
        QCOMPARE(bar.size(), QSize(100, 300));
        QCOMPARE(bar.FrameStyle(), Bar::fsButton);
        QCOMPARE(bar.ScrollBtnStyle(), Bar::sbButton);
        QCOMPARE(bar.ScrollDelay(), 5);
        QVERIFY(bar.SmoothScrolling());
        QCOMPARE(bar.Spacing(), 10);
        QCOMPARE(bar.TopSpacing(), 4);
        QVERIFY(bar.StripAccChar());
        QVERIFY(!bar.WordWrap());
        QVERIFY(!bar.AllowEditing());
        // No highlight colour is set by default.
        QVERIFY(!bar.ItemHightlightColor().isValid());
        QCOMPARE(bar.Color(), bar.palette().color(QPalette::Dark));
        QCOMPARE(bar.ButtonColor(), bar.palette().color(QPalette::Button));
        // FrameStyle is also readable as a Qt property, with the same value.
        QCOMPARE(bar.property("FrameStyle").toInt(), int(Bar::fsButton));

        // Without groups only the background is painted.
        const QImage picture = bar.grab().toImage();
        QCOMPARE(bar.SelectedButton(), -1);
        // Points at the top, in the middle and near the bottom-left corner all carry the bar
        // colour.
        for (const QPoint &point : {QPoint(50, 10), QPoint(50, 150), QPoint(3, 296)})
            QCOMPARE(picture.pixel(point), bar.Color().rgb());
    }

    void firstGroupOpensByItself()
    {
        TFEGXOutlookBar bar;
        bar.AddGroup(QStringLiteral("One"));
        bar.AddGroup(QStringLiteral("Two"));
        // Adding groups opens the first one with no selection call.
        QCOMPARE(bar.SelectedButton(), 0);
        // Clear removes all groups and resets both selections to -1.
        bar.Clear();
        QCOMPARE(bar.ButtonCount(), 0);
        QCOMPARE(bar.SelectedButton(), -1);
        QCOMPARE(bar.SelectedItem(), -1);
    }

    // Groups, items (the item "hidden" is not Visible), what is selected
    // first, then what is set and what the bar holds afterwards.
    void setters_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("startButton");
        QTest::addColumn<int>("startItem");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("changes");

        // Example: in "another button clears the item" the bar starts on group 0, item 1. Opening
        // group 1 leaves no item selected and fires OnChange once. An index past the last button
        // or item is ignored and fires nothing.
        QTest::newRow("no groups: a button") << 0 << 0 << -1 << -1 << -1 << "button" << 0 << -1 << -1 << 0;
        QTest::newRow("no groups: -1") << 0 << 0 << -1 << -1 << -1 << "button" << -1 << -1 << -1 << 0;
        QTest::newRow("no groups: an item") << 0 << 0 << -1 << -1 << -1 << "item" << 0 << -1 << -1 << 0;
        QTest::newRow("-1 opens the first group") << 3 << 2 << -1 << 2 << 1 << "button" << -1 << 0 << -1 << 1;
        QTest::newRow("button past the last") << 2 << 2 << -1 << 1 << 0 << "button" << 2 << 1 << 0 << 0;
        QTest::newRow("the open button again") << 2 << 2 << -1 << 1 << 0 << "button" << 1 << 1 << 0 << 0;
        QTest::newRow("another button clears the item") << 2 << 2 << -1 << 0 << 1 << "button" << 1 << 1 << -1 << 1;
        QTest::newRow("item past the last") << 1 << 3 << -1 << 0 << 1 << "item" << 3 << 0 << 1 << 0;
        QTest::newRow("item below -1 is -1") << 1 << 3 << -1 << 0 << 1 << "item" << -5 << 0 << -1 << 1;
        QTest::newRow("invisible item gives -1") << 1 << 3 << 1 << 0 << 0 << "item" << 1 << 0 << -1 << 1;
        QTest::newRow("the selected item again") << 1 << 3 << -1 << 0 << 2 << "item" << 2 << 0 << 2 << 0;
    }
    void setters()
    {
        QFETCH(int, groups);
        QFETCH(int, items);
        QFETCH(int, hidden);
        QFETCH(int, startButton);
        QFETCH(int, startItem);
        QFETCH(QString, what);
        QFETCH(int, value);
        ShownBar shown(groups, items);
        Bar &bar = shown.bar;
        // When hidden is zero or more, that item is hidden in every group.
        for (int g = 0; g < groups && hidden >= 0; ++g)
            bar.Buttons(g)->Items(hidden)->SetVisible(false);
        bar.SetSelectedButton(startButton);
        bar.SetSelectedItem(startItem);
        // Created after the starting state, so only the set under test is counted.
        QSignalSpy changes(&bar, &Bar::OnChange);
        if (what == QLatin1String("button"))
            bar.SetSelectedButton(value);
        else
            bar.SetSelectedItem(value);
        QTEST(bar.SelectedButton(), "button");
        QTEST(bar.SelectedItem(), "item");
        QTEST(int(changes.count()), "changes");
    }

    void selectionScrollsIntoView()
    {
        ShownBar shown(1, 20);
        Bar &bar = shown.bar;
        const int perPage = bar.ItemsPerPage();
        // A page of 2 to 14 items keeps items 15 and 3 outside the first page.
        QVERIFY(perPage >= 2 && perPage < 15);

        // Past the page: the item becomes the last one of the page.
        bar.SetSelectedItem(15);
        // The item becomes the last one of the page: with five items per page, TopIndex is 11 and
        // items 11 to 15 are shown.
        QCOMPARE(bar.TopIndex(), 15 - (perPage - 1));
        shown.paint();
        QVERIFY(!shown.item(15)->ImageRect().isEmpty());
        // An item above the page gets an empty image rectangle.
        QVERIFY(shown.item(bar.TopIndex() - 1)->ImageRect().isEmpty());

        // Before the page: the item becomes the first one shown.
        bar.SetSelectedItem(3);
        QCOMPARE(bar.TopIndex(), 3);
        // Inside the page nothing moves.
        bar.SetSelectedItem(4);
        QCOMPARE(bar.TopIndex(), 3);
        bar.SetSelectedItem(-1);
        // Clearing the selection scrolls back to the top.
        QCOMPARE(bar.TopIndex(), 0);
    }

    void invisibleItemIsNotShown()
    {
        ShownBar shown(1, 3);
        shown.item(1)->SetVisible(false);
        shown.paint();
        QVERIFY(shown.item(1)->ImageRect().isEmpty());
        // The next item takes its place.
        QCOMPARE(shown.item(2)->ImageRect().top(), shown.item(0)->TextRect().bottom() + 1);
    }

    void scrollButtons_data()
    {
        QTest::addColumn<Bar::TGXScrollBtnStyle>("style");
        QTest::newRow("buttons") << Bar::sbButton;
        QTest::newRow("slider") << Bar::sbSlider;
    }
    void scrollButtons()
    {
        QFETCH(Bar::TGXScrollBtnStyle, style);
        ShownBar shown(2, 12);
        Bar &bar = shown.bar;
        bar.SetScrollBtnStyle(style);
        shown.paint();
        // Twelve items need scrolling; at the top only the down button shows.
        QVERIFY(!bar.DownButtonRect().isEmpty());
        QVERIFY(bar.UpButtonRect().isEmpty());
        // The down button is scroll button 0.
        QCOMPARE(bar.HitTest(bar.DownButtonRect().center()), (Bar::HitInfo{Bar::HitScrollButton, 0}));
        const QImage before = bar.grab().toImage();
        // Two pixels inside its corner, the button carries ButtonColor.
        QCOMPARE(before.pixel(bar.DownButtonRect().topLeft() + QPoint(2, 2)), bar.ButtonColor().rgb());

        shown.click(bar.DownButtonRect().center());
        // Each click on a scroll button moves the list by one item.
        QCOMPARE(bar.TopIndex(), 1);
        QVERIFY(!bar.UpButtonRect().isEmpty());
        QVERIFY(shown.item(0)->ImageRect().isEmpty());

        shown.click(bar.UpButtonRect().center());
        QCOMPARE(bar.TopIndex(), 0);
        QVERIFY(bar.UpButtonRect().isEmpty());
    }

    void allItemsFitWithoutScrollButtons()
    {
        ShownBar shown(1, 2);
        QVERIFY(shown.bar.DownButtonRect().isEmpty());
        QVERIFY(shown.bar.UpButtonRect().isEmpty());
    }

    void hitTest_data()
    {
        QTest::addColumn<Bar::TGXOutlookFrameStyle>("style");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");

        // Three groups, the first open, two items of 32x32 images; the
        // first item's image box is 40x40, centred, 4 pixels below the
        // area's top.
        TFEGXOutlookBar probe;
        // A fresh bar supplies the group button height and the style's scroll bar width before the
        // rows are built.
        const int buttonHeight = probe.ButtonHeight();
        // The 1-pixel border, the first group's button, then the 4-pixel top space.
        const int boxTop = 1 + buttonHeight + 4;
        const int side = probe.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The rows expect kind 1 on group buttons, 2 on images, 4 on text, 3 on the down button
        // and 0 elsewhere. Index -1 goes with kind 0.
        QTest::newRow("first group button") << Bar::fsButton << QPoint(50, 1 + buttonHeight / 2) << 1 << 0;
        // Groups below the open one sit at the bottom, ending at y 298 inside the 300-pixel bar.
        QTest::newRow("last group button, at the bottom") << Bar::fsButton << QPoint(50, 298 - buttonHeight / 2) << 1 << 2;
        QTest::newRow("second group button, above it") << Bar::fsButton << QPoint(50, 298 - buttonHeight - buttonHeight / 2) << 1 << 1;
        QTest::newRow("item image") << Bar::fsButton << QPoint(50, boxTop + 20) << 2 << 0;
        QTest::newRow("item text") << Bar::fsButton << QPoint(50, boxTop + 42) << 4 << 0;
        // With fsButton only the image box hits; fsRowButton makes the whole row width count.
        QTest::newRow("beside the image") << Bar::fsButton << QPoint(10, boxTop + 20) << 0 << -1;
        QTest::newRow("beside the image, row style") << Bar::fsRowButton << QPoint(10, boxTop + 20) << 2 << 0;
        QTest::newRow("below the items") << Bar::fsButton << QPoint(50, 298 - 3 * buttonHeight) << 0 << -1;
        QTest::newRow("border") << Bar::fsButton << QPoint(0, 0) << 0 << -1;
        // The down button sits 4 pixels from the right and bottom of the items area, above the two
        // lower group buttons.
        QTest::newRow("down button over an item")
            << Bar::fsButton << QPoint(98 - 4 - side / 2, 298 - 2 * buttonHeight - 4 - side / 2) << 3 << 0;
    }
    void hitTest()
    {
        QFETCH(Bar::TGXOutlookFrameStyle, style);
        QFETCH(QPoint, point);
        QFETCH(int, kind);
        QFETCH(int, index);
        ShownBar shown(3, 2);
        Bar &bar = shown.bar;
        bar.SetFrameStyle(style);
        // Only the down button row needs the extra items.
        if (QByteArray(QTest::currentDataTag()).startsWith("down button")) {
            // Enough items, in a short enough bar, to need scrolling.
            for (int i = 0; i < 10; ++i)
                bar.Buttons(0)->Add();
        }
        shown.paint();
        const Bar::HitInfo hit = bar.HitTest(point);
        QCOMPARE(int(hit.Kind), kind);
        QCOMPARE(hit.Index, index);
    }

    void changingVeto_data()
    {
        QTest::addColumn<bool>("onGroup");
        QTest::addColumn<bool>("veto");
        QTest::newRow("group, allowed") << true << false;
        QTest::newRow("group, vetoed") << true << true;
        QTest::newRow("item, allowed") << false << false;
        QTest::newRow("item, vetoed") << false << true;
    }
    void changingVeto()
    {
        QFETCH(bool, onGroup);
        QFETCH(bool, veto);
        ShownBar shown(2, 2);
        Bar &bar = shown.bar;
        int ran = 0;
        shown.item(1)->SetOnClick([&ran] { ++ran; });
        // The OnChanging handler gets a bool by reference; setting it to false vetoes the change.
        connect(&bar, &Bar::OnChanging, &bar, [veto](bool &canChange) { canChange = !veto; });
        QSignalSpy changes(&bar, &Bar::OnChange);
        QSignalSpy itemClicks(&bar, &Bar::OnItemClick);
        if (onGroup) {
            shown.click(bar.Buttons(1)->ButtonRect().center());
            QCOMPARE(bar.SelectedButton(), veto ? 0 : 1);
        } else {
            shown.clickImage(1);
            QCOMPARE(bar.SelectedItem(), veto ? -1 : 1);
            // A vetoed item click also skips the item's handler and OnItemClick.
            QCOMPARE(ran, veto ? 0 : 1);
            QCOMPARE(int(itemClicks.count()), veto ? 0 : 1);
        }
        QCOMPARE(int(changes.count()), veto ? 0 : 1);
    }

    void pressReleasedElsewhereDoesNothing()
    {
        ShownBar shown(2, 2);
        Bar &bar = shown.bar;
        // A press on group 1 released over item 0 acts on neither.
        QTest::mousePress(&bar, Qt::LeftButton, {}, bar.Buttons(1)->ButtonRect().center());
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, shown.item(0)->ImageRect().center());
        QCOMPARE(bar.SelectedButton(), 0);
        QCOMPARE(bar.SelectedItem(), -1);
    }

    void clicks()
    {
        ShownBar shown(1, 3);
        Bar &bar = shown.bar;
        int ran = 0;
        for (int i = 0; i < 3; ++i)
            shown.item(i)->SetOnClick([&ran] { ++ran; });
        shown.item(2)->SetEnabled(false);
        QSignalSpy itemClicks(&bar, &Bar::OnItemClick);
        QSignalSpy textClicks(&bar, &Bar::OnItemTextClick);

        shown.clickImage(1);
        QCOMPARE(bar.SelectedItem(), 1);
        QCOMPARE(ran, 1);
        shown.clickText(0);
        QCOMPARE(bar.SelectedItem(), 0);
        QCOMPARE(ran, 2);
        // Image clicks report through OnItemClick and text clicks through OnItemTextClick; an
        // enabled item's text click still selects it and runs its handler.
        QCOMPARE(int(textClicks.count()), 1);

        // A disabled item is reported but neither selected nor run.
        shown.clickImage(2);
        shown.clickText(2);
        QCOMPARE(bar.SelectedItem(), 0);
        QCOMPARE(ran, 2);
        QCOMPARE(int(itemClicks.count()), 2);
        QCOMPARE(int(textClicks.count()), 2);
    }

    void handlerMayClearTheBar()
    {
        ShownBar shown(2, 2);
        Bar &bar = shown.bar;
        // The handler removes every group, including the item being clicked; the click is still
        // reported once.
        shown.item(0)->SetOnClick([&bar] { bar.Clear(); });
        QSignalSpy itemClicks(&bar, &Bar::OnItemClick);
        shown.clickImage(0);
        QCOMPARE(bar.ButtonCount(), 0);
        QCOMPARE(int(itemClicks.count()), 1);
    }

    void deletingItems()
    {
        ShownBar shown(1, 4);
        Bar &bar = shown.bar;
        TGXOutlookItems *group = bar.Buttons(0);
        bar.SetSelectedItem(2);

        // An item before the selected one goes: the selection stays on its item.
        group->Delete(0);
        // Indices after the deleted item shift down by one, so the selection follows item "G0 I2".
        QCOMPARE(bar.SelectedItem(), 1);
        QCOMPARE(shown.item(bar.SelectedItem())->Caption(), QStringLiteral("G0 I2"));

        // The selected item goes: nothing is selected, and the bar says so
        // while the item still exists.
        int countAtChange = -1;
        connect(&bar, &Bar::OnChange, &bar, [&] { countAtChange = group->Count(); });
        group->Delete(1);
        QCOMPARE(bar.SelectedItem(), -1);
        // OnChange fires before the removal, while the group still counts three items.
        QCOMPARE(countAtChange, 3);
        QCOMPARE(group->Count(), 2);
        // An index past the end changes nothing.
        group->Delete(7); // nothing there
        QCOMPARE(group->Count(), 2);
    }

    void deletingTheLastItemsKeepsSomeShown()
    {
        ShownBar shown(1, 12);
        Bar &bar = shown.bar;
        TGXOutlookItems *group = bar.Buttons(0);
        // Scrolls until the down button disappears, so the last items are on screen.
        while (!bar.DownButtonRect().isEmpty())
            shown.click(bar.DownButtonRect().center());
        QVERIFY(bar.TopIndex() > 0);
        while (group->Count() > 1) {
            group->Delete(group->Count() - 1);
            // Each deletion pulls TopIndex back inside the list, and the top item is still
            // painted.
            QVERIFY(bar.TopIndex() < group->Count());
            shown.paint();
            QVERIFY(!group->Items(bar.TopIndex())->ImageRect().isEmpty());
        }
    }

    void assigning()
    {
        TFEGXOutlookBar bar;
        QAction action(QStringLiteral("Open"));
        TGXOutlookItems *source = bar.AddGroup(QStringLiteral("Source"));
        TGXOutlookItem *first = source->Add();
        first->SetAction(&action);
        first->SetImageIndex(3);
        first->SetTag(9);
        TGXOutlookItem *second = source->Add();
        second->SetCaption(QStringLiteral("Hidden"));
        second->SetVisible(false);
        second->SetEnabled(false);

        TGXOutlookItems *copy = bar.AddGroup(QStringLiteral("Copy"));
        copy->Add()->SetCaption(QStringLiteral("old"));
        // Assign replaces the old item and copies the group's caption.
        copy->Assign(*source);
        QCOMPARE(copy->Caption(), QStringLiteral("Source"));
        QCOMPARE(copy->Count(), 2);
        QCOMPARE(copy->Items(0)->Action(), &action);
        // The copied item follows the same action, so its caption comes from the action's text.
        QCOMPARE(copy->Items(0)->Caption(), QStringLiteral("Open"));
        QCOMPARE(copy->Items(0)->ImageIndex(), 3);
        QCOMPARE(copy->Items(0)->Tag(), 0); // the tag is the item's own
        QCOMPARE(copy->Items(1)->Caption(), QStringLiteral("Hidden"));
        QVERIFY(!copy->Items(1)->Visible());
        QVERIFY(!copy->Items(1)->Enabled());
    }

    void inPlaceEditRenamesTheCandidate()
    {
        ShownBar shown(1, 2);
        Bar &bar = shown.bar;
        bar.SetAllowEditing(true);
        shown.item(1)->SetEnabled(false);
        bar.SetSelectedItem(0);
        QSignalSpy textChanges(&bar, &Bar::OnItemTextChange);

        // The first click makes the disabled item the candidate, the second
        // one on its text opens the edit box over it.
        shown.clickImage(1);
        QCOMPARE(bar.EditCandidate(), 1);
        // Clicking a disabled item only makes it the candidate; the selection stays on item 0.
        QCOMPARE(bar.SelectedItem(), 0);
        shown.clickText(1);
        QVERIFY(bar.Editing());
        QLineEdit *edit = shown.edit();
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("G0 I1"));
        // The edit box lies over the item's text rectangle at its x and width.
        QCOMPARE(edit->x(), shown.item(1)->TextRect().x());
        QCOMPARE(edit->width(), shown.item(1)->TextRect().width());

        QTest::keyClicks(edit, QStringLiteral("Renamed"));
        // Return commits the text and closes the box; the other item and the selection are
        // untouched.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!bar.Editing());
        QVERIFY(!edit->isVisible());
        QCOMPARE(shown.item(1)->Caption(), QStringLiteral("Renamed"));
        QCOMPARE(shown.item(0)->Caption(), QStringLiteral("G0 I0"));
        QCOMPARE(bar.SelectedItem(), 0);
        QCOMPARE(int(textChanges.count()), 1);
    }

    void inPlaceEditEscapeAndPress()
    {
        ShownBar shown(2, 2);
        Bar &bar = shown.bar;
        bar.SetAllowEditing(true);
        QSignalSpy textChanges(&bar, &Bar::OnItemTextChange);

        // The first click makes item 0 the candidate and the second opens the edit box.
        shown.clickText(0);
        shown.clickText(0);
        QVERIFY(bar.Editing());
        QTest::keyClicks(shown.edit(), QStringLiteral("Dropped"));
        // Escape drops what was typed and fires no OnItemTextChange.
        QTest::keyClick(shown.edit(), Qt::Key_Escape);
        QVERIFY(!bar.Editing());
        QCOMPARE(shown.item(0)->Caption(), QStringLiteral("G0 I0"));
        QCOMPARE(int(textChanges.count()), 0);

        // A press anywhere on the bar keeps what was typed.
        shown.clickText(0);
        QVERIFY(bar.Editing());
        QTest::keyClicks(shown.edit(), QStringLiteral("Kept"));
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(50, 298));
        QVERIFY(!bar.Editing());
        QCOMPARE(shown.item(0)->Caption(), QStringLiteral("Kept"));
        QCOMPARE(int(textChanges.count()), 1);
        // The release that follows the press commits nothing more.
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(50, 298));
        QCOMPARE(int(textChanges.count()), 1);
    }

    void actionLink()
    {
        ShownBar shown(1, 0);
        TGXOutlookItems *group = shown.bar.Buttons(0);
        QAction action(QStringLiteral("&Open"));
        TGXOutlookItem *linked = group->Add();
        linked->SetAction(&action);
        TGXOutlookItem *own = group->Add();
        own->SetCaption(QStringLiteral("Mine"));
        own->SetAction(&action);

        // A caption taken from the action keeps its '&'; an item with its own caption keeps that.
        QCOMPARE(linked->Caption(), QStringLiteral("&Open"));
        QCOMPARE(own->Caption(), QStringLiteral("Mine"));
        action.setText(QStringLiteral("&Save"));
        action.setEnabled(false);
        QCOMPARE(linked->Caption(), QStringLiteral("&Save"));
        QCOMPARE(own->Caption(), QStringLiteral("Mine"));
        // The action's enabled and visible states pass to the items linked to it.
        QVERIFY(!linked->Enabled());
        action.setVisible(false);
        QVERIFY(!linked->Visible());

        // A caption set on the item stops following the action.
        linked->SetCaption(QStringLiteral("Renamed"));
        action.setText(QStringLiteral("Later"));
        QCOMPARE(linked->Caption(), QStringLiteral("Renamed"));

        // A disabled action takes its items with it.
        TGXOutlookItem *late = group->Add();
        late->SetAction(&action);
        QVERIFY(!late->Enabled());
        QVERIFY(!late->Visible());
    }

    void actionRunsOnlyWhenAllowed()
    {
        ShownBar shown(1, 0);
        TGXOutlookItems *group = shown.bar.Buttons(0);
        QAction action(QStringLiteral("Run"));
        QSignalSpy triggered(&action, &QAction::triggered);
        TGXOutlookItem *item = group->Add();
        item->SetAction(&action);
        shown.paint();

        // A click on the item triggers its action.
        shown.clickImage(0);
        QCOMPARE(int(triggered.count()), 1);

        // The item stays enabled on its own; the action still refuses.
        action.setEnabled(false);
        item->SetEnabled(true);
        shown.clickImage(0);
        shown.clickText(0);
        QCOMPARE(int(triggered.count()), 1);

        // The item's own handler runs in place of the action.
        action.setEnabled(true);
        int ran = 0;
        item->SetOnClick([&ran] { ++ran; });
        shown.clickImage(0);
        QCOMPARE(ran, 1);
        QCOMPARE(int(triggered.count()), 1);
    }

    void destroyedActionIsForgotten()
    {
        ShownBar shown(1, 0);
        auto *action = new QAction(QStringLiteral("Gone"));
        TGXOutlookItem *item = shown.bar.Buttons(0)->Add();
        item->SetAction(action);
        delete action;
        // Deleting the action clears the item's link while the caption keeps the action's last
        // text.
        QCOMPARE(item->Action(), nullptr);
        QCOMPARE(item->Caption(), QStringLiteral("Gone"));

        shown.paint();
        QSignalSpy itemClicks(&shown.bar, &Bar::OnItemClick);
        shown.clickImage(0);
        // Without an action the item is still reported, selected and runs its own handler.
        QCOMPARE(int(itemClicks.count()), 1);
        QCOMPARE(shown.bar.SelectedItem(), 0);
        int ran = 0;
        item->SetOnClick([&ran] { ++ran; });
        shown.clickImage(0);
        QCOMPARE(ran, 1);
        item->SetCaption(QStringLiteral("Still here"));
        QCOMPARE(item->Caption(), QStringLiteral("Still here"));
    }

    void accelerator_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("flags");
        QTest::newRow("stripped") << true << "News" << 0;
        QTest::newRow("underlined") << false << "&News" << int(Qt::TextShowMnemonic);
    }
    void accelerator()
    {
        QFETCH(bool, strip);
        QFETCH(QString, reference);
        QFETCH(int, flags);
        ShownBar shown(1, 1);
        Bar &bar = shown.bar;
        shown.item(0)->SetCaption(QStringLiteral("&News"));
        bar.SetStripAccChar(strip);
        // Converted to RGB32 to match the format of referenceCaption.
        const QImage picture = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect text = shown.item(0)->TextRect();
        const QImage drawn = picture.copy(text);
        // Only the drawing that matches StripAccChar equals the picture.
        QCOMPARE(drawn, referenceCaption(bar, text.size(), reference, flags));
        // The two drawings differ: one of them underlines the N.
        const QString other = strip ? QStringLiteral("&News") : QStringLiteral("News");
        QVERIFY(drawn != referenceCaption(bar, text.size(), other, strip ? int(Qt::TextShowMnemonic) : 0));
    }

    void longCaptionIsElided()
    {
        ShownBar shown(1, 1);
        shown.item(0)->SetCaption(QStringLiteral("A caption far too long for the bar"));
        const QImage picture = shown.bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect text = shown.item(0)->TextRect();
        // The caption is elided on the right to the text rectangle's width.
        const QString elided = shown.bar.fontMetrics().elidedText(shown.item(0)->Caption(), Qt::ElideRight, text.width());
        // 0x2026 is the horizontal ellipsis character.
        QVERIFY(elided.endsWith(QChar(0x2026)));
        QCOMPARE(picture.copy(text), referenceCaption(shown.bar, text.size(), elided, 0));
    }

    void wordWrapMakesItemsTaller()
    {
        ShownBar shown(1, 2);
        Bar &bar = shown.bar;
        shown.item(0)->SetCaption(QStringLiteral("A caption far too long for the bar"));
        const int oneLine = shown.item(1)->ImageRect().top();
        bar.SetWordWrap(true);
        shown.paint();
        // The wrapped caption pushes the next item down by at least two more lines of text.
        QVERIFY(shown.item(1)->ImageRect().top() >= oneLine + 2 * bar.fontMetrics().height());
    }

    void slidingAnimation()
    {
        ShownBar shown(3, 3);
        Bar &bar = shown.bar;
        bar.SetSmoothScrolling(true);
        QSignalSpy changes(&bar, &Bar::OnChange);

        bar.SetSelectedButton(2);
        // While sliding, SelectedButton still reports the old group.
        QVERIFY(bar.Animating());
        QCOMPARE(bar.SelectedButton(), 0);
        // Clicks during the slide are ignored.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(50, 3));
        QTRY_VERIFY(!bar.Animating());
        QCOMPARE(bar.SelectedButton(), 2);
        // When the slide ends the new group is selected and OnChange has fired once.
        QCOMPARE(int(changes.count()), 1);

        // Back up: the picture at the end is the plain one of group 0.
        bar.SetSelectedButton(0);
        QVERIFY(bar.Animating());
        QTRY_VERIFY(!bar.Animating());
        QCOMPARE(bar.SelectedButton(), 0);
        QCOMPARE(int(changes.count()), 2);
    }

    void hiddenBarDoesNotSlide()
    {
        TFEGXOutlookBar bar;
        bar.AddGroup(QStringLiteral("One"));
        bar.AddGroup(QStringLiteral("Two"));
        // A bar that is not shown switches groups at once.
        bar.SetSelectedButton(1);
        QVERIFY(!bar.Animating());
        QCOMPARE(bar.SelectedButton(), 1);
    }

    void updateGuard()
    {
        TFEGXOutlookBar bar;
        QAction action(QStringLiteral("Open"));
        QSignalSpy changes(&bar, &Bar::OnChange);
        // Between BeginUpdate and EndUpdate, selections are kept as set, and no OnChange fires
        // even after EndUpdate.
        bar.BeginUpdate();
        bar.AddGroup(QStringLiteral("One"));
        TGXOutlookItems *two = bar.AddGroup(QStringLiteral("Two"));
        TGXOutlookItem *item = two->Add();
        item->SetAction(&action);
        item->SetCaption(QString());
        bar.SetSelectedButton(1);
        bar.SetSelectedItem(0);
        QCOMPARE(bar.SelectedButton(), 1);
        QCOMPARE(changes.count(), 0);
        bar.EndUpdate();
        QCOMPARE(bar.SelectedButton(), 1);
        QCOMPARE(bar.SelectedItem(), 0);
        // After EndUpdate the empty caption reads as the action's text.
        QCOMPARE(item->Caption(), QStringLiteral("Open"));
        QCOMPARE(changes.count(), 0);

        // A stored selection that names nothing opens the first group.
        bar.BeginUpdate();
        // Group 7 does not exist among two, so EndUpdate opens group 0.
        bar.SetSelectedButton(7);
        bar.EndUpdate();
        QCOMPARE(bar.SelectedButton(), 0);
    }
};

QTEST_MAIN(TestOutlookBar)
#include "tst_outlookbar.moc"
