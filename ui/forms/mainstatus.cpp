/*
 * Builds the main window's status bar and keeps it current from the global Sucker. The constructor
 * adds, in this order, a speed label, the graph widget, the options button with its popup menu, a
 * files label, a total-size label and a stretching text label. Refresh reads the speed, the
 * remaining files and the downloads total, writes them to the panels, repaints the graph and
 * passes on the tray hint; RefreshTick throttles it on the replaceable Clock. The popup's counter
 * items store a unit tag in the options and redraw the total. Its per-kind maximum submenus read
 * and write limits in the options, and every choice ends in a start pass.
 */
#include "ui/forms/mainstatus.h"

#include "base/utils.h"
#include "core/options.h"
#include "core/services/statistics.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/forms/droptarget.h"
#include "ui/forms/maxdownloads.h"

#include <QAction>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Pixel widths of the fixed panels and the text panel's minimum. MinSizeWidth is the floor of
// SizePanelWidth.
constexpr int SpeedWidth = 90;
constexpr int GraphWidth = 82;
constexpr int ButtonWidth = 80;
constexpr int FilesWidth = 85;
constexpr int SizeWidth = 95;
constexpr int TextWidth = 80;
constexpr int MinSizeWidth = 60;
// Upper bound that SetMaxDownloads accepts, also used to clamp the value the "Other..." box starts
// with.
constexpr int MaxDownloadsLimit = 20;

QLabel *panel(QStatusBar *status, const QString &name, int width, const QString &text)
{
    // Panels appear left to right in the order they are created, because each is appended to the
    // bar at once.
    auto *label = new QLabel(text, status);
    label->setObjectName(name);
    label->setFixedWidth(width);
    status->addWidget(label);
    return label;
}

// The speed and files panels keep their width until a text needs more (a
// fast speed, a longer language); they do not narrow again, so the panels
// after them stay put from one refresh to the next.
void setPanelText(QLabel *panel, const QString &text)
{
    panel->setText(text);
    // setFixedWidth also sets the minimum, so minimumWidth is the current width. For example, 143
    // px of text needs 160, which widens a 90 px speed panel; a later 40 px text needs 60 and
    // leaves it at 160.
    const int needed = TMainStatus::SizePanelWidth(panel->fontMetrics().horizontalAdvance(text));
    if (needed > panel->minimumWidth())
        panel->setFixedWidth(needed);
}

} // namespace

TStatusSpeedGraph::TStatusSpeedGraph(QWidget *parent)
    : QWidget(parent)
{
    // Not opaque, so the bar's background shows where nothing is drawn: before a bitmap exists,
    // and in the 2 px side margins.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TStatusSpeedGraph::paintEvent(QPaintEvent *)
{
    // The rect is recorded before the early return, so GraphRect reflects the last paint even when
    // no bitmap was drawn.
    m_graphRect = rect();
    if (!Sucker || Sucker->SpeedBitmap.isNull())
        return;
    QPainter painter(this);
    const QRect target = m_graphRect.adjusted(2, 0, -2, 0);
    // The bitmap's top-left 80 by 20 pixels are stretched into the widget less 2 px on each side;
    // with the fixed 82 px width that is a 78 px target.
    painter.drawImage(target, Sucker->SpeedBitmap, QRect(0, 0, 80, 20));
}

TMainStatus::TMainStatus(QStatusBar *status, QAction *options, QAction *reset, const QList<QAction *> &speedLimits,
                         QObject *parent)
    : QObject(parent)
    , m_status(status)
{
    status->setSizeGripEnabled(true);
    m_speed = panel(status, QStringLiteral("StatusSpeedPanel"), SpeedWidth, tr("Speed:"));
    m_graph = new TStatusSpeedGraph(status);
    m_graph->setObjectName(QStringLiteral("SpeedGraph"));
    m_graph->setFixedWidth(GraphWidth);
    status->addWidget(m_graph);
    m_button = new QToolButton(status);
    m_button->setObjectName(QStringLiteral("JvArrowButton1"));
    m_button->setText(tr("Options..."));
    m_button->setFixedWidth(ButtonWidth);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setPopupMode(QToolButton::MenuButtonPopup);
    m_button->setAutoRaise(true);
    // With MenuButtonPopup, the button's main part runs the options action and its arrow opens the
    // popup.
    if (options)
        connect(m_button, &QToolButton::clicked, options, &QAction::trigger);
    status->addWidget(m_button);
    m_files = panel(status, QStringLiteral("StatusFilesPanel"), FilesWidth, tr("Files: "));
    m_size = panel(status, QStringLiteral("StatusSizePanel"), SizeWidth, tr("Total:"));
    m_text = new QLabel(status);
    m_text->setObjectName(QStringLiteral("StatusTextPanel"));
    m_text->setMinimumWidth(TextWidth);
    // Stretch 1 gives this panel whatever width the fixed panels leave.
    status->addWidget(m_text, 1);
    m_popup = BuildPopup(speedLimits, reset);
    // The menu is built without a parent and then parented to the button with the Popup flag, so
    // it is deleted with the button but still opens as a popup window.
    m_popup->setParent(m_button, Qt::Popup);
    m_button->setMenu(m_popup);
    status->installEventFilter(this);
    // The default AskOther shows the real dialog; tests replace both this and Clock.
    AskOther = [this](qint64 current) { return AskOtherWindow(current); };
    Clock = [] {
        // One static timer serves every TMainStatus. It starts at the first reading, so readings
        // count milliseconds from then on a monotonic clock.
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
}

TMainStatus::~TMainStatus() = default;

bool TMainStatus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_status && event->type() == QEvent::LanguageChange)
        Refresh();
    return QObject::eventFilter(watched, event);
}


void TMainStatus::ResetCounter()
{
    if (Sucker)
        Sucker->Statistics->ResetDownloadsTotal();
    // Refresh runs even without a Sucker, so the panels and the refresh time update at once.
    Refresh();
}

QMenu *TMainStatus::BuildPopup(const QList<QAction *> &speedLimits, QAction *reset)
{
    auto *popup = new QMenu();
    popup->setObjectName(QStringLiteral("StatusPopup"));
    QMenu *counter = popup->addMenu(tr("&Counter"));
    counter->setObjectName(QStringLiteral("mnuCounter"));
    m_counterGroup = new QActionGroup(popup);
    const char *const units[] = {"Display &Proportional", "Display in &Bytes (b)", "Display in KiloBytes (kb)",
                                 "Display in MegaBytes (mb)", "Display in GigaBytes (gb)"};
    // The names the language files know the items by.
    const char *const names[] = {"CounterProportional", "CounterBytes", "CounterKB", "CounterMB", "CounterGB"};
    // The tag is the item's index, 0 for proportional up to 4 for gigabytes; it matches
    // CounterText's cases and is kept in the item's data for UpdateCounterChecks.
    for (int tag = 0; tag < 5; ++tag) {
        QAction *item = counter->addAction(tr(units[tag]));
        item->setObjectName(QLatin1String(names[tag]));
        item->setCheckable(true);
        item->setData(tag);
        m_counterGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] {
            if (!Sucker)
                return;
            // The option is overwritten with the bare tag, and the total is redrawn at once
            // instead of waiting for the next refresh.
            Sucker->Options->SetInt(optCounterType, tag);
            UpdateTotalCounter();
        });
    }
    counter->addSeparator();
    if (reset)
        counter->addAction(reset);

    QMenu *downloads = popup->addMenu(tr("Downloads"));
    downloads->setObjectName(QStringLiteral("mnuMaxDownloads"));
    const char *const kinds[] = {"HTTP", "FTP", "NNTP", "Misc"};
    // kinds[] follows the enum order kHttp to kMisc, so a kind indexes both it and m_maxMenus.
    for (int kind = kHttp; kind <= kMisc; ++kind) {
        QMenu *menu = downloads->addMenu(QLatin1String(kinds[kind]));
        menu->setObjectName(QStringLiteral("mnuMax") + QLatin1String(kinds[kind]));
        auto *group = new QActionGroup(menu);
        // Six items per kind: values 1 to 5, then "Other..." with value 0.
        for (int number = 1; number <= 6; ++number) {
            // The last item is "Other...", number 0.
            const int value = number <= 5 ? number : 0;
            QAction *item = menu->addAction(value ? QString::number(value) : tr("Other..."));
            if (!value)
                item->setObjectName(QStringLiteral("MaxOther"));
            item->setCheckable(true);
            item->setData(value);
            group->addAction(item);
            connect(item, &QAction::triggered, this,
                    [this, kind, value] { MaxItemChosen(TKind(kind), value); });
        }
        // The checks are recomputed each time the submenu opens, so they follow limits changed
        // anywhere else.
        connect(menu, &QMenu::aboutToShow, this, [this, kind] { MaxMenuShow(TKind(kind)); });
        m_maxMenus[kind] = menu;
    }

    QMenu *limits = popup->addMenu(tr("Speed Limits"));
    limits->setObjectName(QStringLiteral("mnuSpeedLimits"));
    for (QAction *action : speedLimits) {
        if (action)
            limits->addAction(action);
    }
    return popup;
}

// --- Refresh ----------------------------------------------------------------------

void TMainStatus::RefreshTick()
{
    const qint64 now = Clock();
    // A clock that went back counts as time passed, so it cannot stop the
    // refresh.
    if (m_lastRefresh && now - *m_lastRefresh >= 0 && now - *m_lastRefresh < RefreshMs)
        return;
    Refresh();
}

void TMainStatus::Refresh()
{
    // The time is taken before the Sucker check, so ticks stay throttled even when there is
    // nothing to show.
    m_lastRefresh = Clock();
    if (!Sucker)
        return;
    const qint32 speed = Sucker->GetSpeed();
    const QString speedText = Sucker->FormatSpeed(speed);
    setPanelText(m_speed, Strings::formatText(Strings::StatusSpeed, {speedText}));
    UpdateDropTarget(speedText, speed);
    // The graph only schedules a repaint; paintEvent draws Sucker's bitmap later.
    m_graph->update();
    UpdateTotalCounter();
    const qint32 files = Sucker->GetRemainingCount();
    setPanelText(m_files, Strings::formatText(Strings::StatusFiles, {QString::number(files)}));
    // The hint is kept for TrayHint and also handed to Sucker.
    m_trayHint = TrayHintText(files, speedText);
    Sucker->SetTrayHint(m_trayHint);
}

QString TMainStatus::TrayHintText(qint64 files, const QString &speed)
{
    // Exactly one file takes the singular text; both texts then have %downloads% and %speed%
    // filled and are prefixed with the program name and version.
    QString hint = files == 1 ? Strings::HintTray2 : Strings::HintTray;
    hint = Strings::fillPlaceholder(hint, u"%downloads%", QString::number(files));
    hint = Strings::fillPlaceholder(hint, u"%speed%", speed);
    return QStringLiteral("Sivano ") + TSUtils::GetVersionString() + hint;
}

// --- Counter ----------------------------------------------------------------------

QString TMainStatus::CounterText(qint64 total, qint64 counterType)
{
    // Only the low 7 bits choose the unit, so 129 shows bytes like 1. Unit values 5 to 127 give an
    // empty text. Division truncates: 5,000,000 in megabytes is 5000000 / 1048576 = 4, shown as "4
    // MB".
    switch (counterType & 0x7F) {
    // The proportional unit formats the byte total with the speed formatter, or gives the bare
    // number without a Sucker.
    case 0: return Sucker ? Sucker->FormatSpeed(total) : QString::number(total);
    case 1: return QString::number(total) + QStringLiteral(" B");
    case 2: return QString::number(total / 1024) + QStringLiteral(" KB");
    case 3: return QString::number(total / 1048576) + QStringLiteral(" MB");
    case 4: return QString::number(total / 1073741824) + QStringLiteral(" GB");
    default: return QString();
    }
}

int TMainStatus::SizePanelWidth(int textWidth)
{
    // Rounds up to tens and adds 10. For example, 143 becomes 150 + 10 = 160; 30 becomes 50,
    // raised to the 60 floor; 0 also gives 60.
    const int rounded = (textWidth + 9) / 10 * 10 + 10;
    return std::max(MinSizeWidth, rounded);
}

void TMainStatus::UpdateTotalCounter()
{
    if (!Sucker)
        return;
    const qint64 total = Sucker->Statistics->GetDownloadsTotal();
    const QString text = Strings::formatText(
        Strings::StatusSize, {CounterText(total, Sucker->Options->GetInt(optCounterType))});
    m_size->setText(text);
    // Unlike setPanelText, this width is set on every update, so the size panel also narrows.
    m_size->setFixedWidth(SizePanelWidth(m_size->fontMetrics().horizontalAdvance(text)));
}

void TMainStatus::UpdateCounterChecks()
{
    if (!Sucker || !m_counterGroup)
        return;
    // Same mask as CounterText, so the checked item matches the unit shown; a unit above 4 leaves
    // every item unchecked.
    const qint64 type = Sucker->Options->GetInt(optCounterType) & 0x7F;
    for (QAction *item : m_counterGroup->actions())
        item->setChecked(item->data().toInt() == type);
}

void TMainStatus::ShowText(const QString &text)
{
    m_text->setText(text);
}

// --- Maximum downloads ----------------------------------------------------------------

qint64 TMainStatus::MaxDownloads(TKind kind)
{
    if (!Sucker)
        return 0;
    const TOptions &o = *Sucker->Options;
    switch (kind) {
    case kHttp: return o.GetMaxDownloadsHttp();
    case kFtp: return o.GetMaxDownloadsFtp();
    case kNntp: return o.GetMaxDownloadsNntp();
    // Misc has no dedicated getter and is read as a plain integer option.
    case kMisc: return o.GetInt(optMiscMaxDown);
    }
    return 0;
}

void TMainStatus::SetMaxDownloads(TKind kind, qint64 value)
{
    if (!Sucker)
        return;
    // A value outside 1 to 20, such as 0 or 25, leaves the option untouched, yet the start pass
    // below still runs.
    if (value >= 1 && value <= MaxDownloadsLimit) {
        TOptions &o = *Sucker->Options;
        switch (kind) {
        case kHttp: o.SetMaxDownloadsHttp(value); break;
        case kFtp: o.SetMaxDownloadsFtp(value); break;
        case kNntp: o.SetMaxDownloadsNntp(value); break;
        case kMisc: o.SetInt(optMiscMaxDown, value); break;
        }
    }
    Sucker->StartDownloads();
}

void TMainStatus::MaxMenuShow(TKind kind)
{
    const qint64 current = MaxDownloads(kind);
    for (QAction *item : m_maxMenus[kind]->actions()) {
        const int value = item->data().toInt();
        // "Other..." (value 0) is checked when the current maximum is above 5, e.g. 8; a current 3
        // checks "3"; a current of 0 or less checks nothing.
        item->setChecked(value ? value == current : current > 5);
    }
}

std::optional<qint64> TMainStatus::AskMaxDownloads(TKind kind, int number)
{
    if (number >= 1 && number <= 5)
        return number;
    // With no AskOther set, the choice counts as cancelled.
    return AskOther ? AskOther(MaxDownloads(kind)) : std::nullopt;
}

void TMainStatus::MaxItemChosen(TKind kind, int number)
{
    const std::optional<qint64> value = AskMaxDownloads(kind, number);
    // Cancelling still runs a start pass, so every choice from the submenu ends in one.
    if (value)
        SetMaxDownloads(kind, *value);
    else if (Sucker)
        Sucker->StartDownloads();
}

std::optional<qint64> TMainStatus::AskOtherWindow(qint64 current)
{
    // QPointer detects the window being deleted during exec, for example with its parent; the
    // value is read only while it still exists.
    QPointer<TfoMaxDownloads> window = new TfoMaxDownloads(m_status->window());
    // The spin box starts at the current maximum clamped to 1 to 20: 0 shows 1, and 35 shows 20.
    window->DownSpin()->setValue(int(std::clamp<qint64>(current, 1, MaxDownloadsLimit)));
    const bool ok = window->exec() == QDialog::Accepted;
    std::optional<qint64> value;
    if (window && ok)
        value = window->DownSpin()->value();
    // Deleting through data() is a no-op when the window is already gone.
    delete window.data();
    return value;
}
