#include "ui/forms/listtree.h"

#include "ui/forms/progressdelegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TListTree::TListTree(QWidget *parent)
    : QTreeView(parent)
    , m_delegate(new TProgressDelegate(this))
    , m_changeDelay(new QTimer(this))
{
    m_changeDelay->setSingleShot(true);
    m_changeDelay->setInterval(ChangeDelayMs);
    connect(m_changeDelay, &QTimer::timeout, this, &TListTree::ChangeDelayOver);
    header()->viewport()->installEventFilter(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setRootIsDecorated(false);
    QHeaderView *head = header();
    head->setSectionsMovable(true);
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setStretchLastSection(false);
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(head, &QWidget::customContextMenuRequested, this, &TListTree::ShowColumnMenu);
    // Columns the user moves or resizes are drawn at once.
    connect(head, &QHeaderView::sectionMoved, this, &TListTree::FlushChanges);
    connect(head, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        FlushChanges();
        const auto it = m_minimumWidths.constFind(logical);
        if (it != m_minimumWidths.constEnd() && size > 0 && size < *it)
            header()->resizeSection(logical, *it);
    });
}

TListTree::~TListTree() = default;

void TListTree::SetShowGrids(bool show)
{
    m_delegate->SetShowGrids(show);
    viewport()->update();
}

bool TListTree::ShowGrids() const
{
    return m_delegate->ShowGrids();
}

void TListTree::SetImages(const QList<QIcon> &images)
{
    m_delegate->SetImages(images);
    viewport()->update();
}

void TListTree::SetDefaultColumns(int visible, const QList<int> &widths)
{
    QHeaderView *head = header();
    for (int c = 0; c < head->count(); ++c) {
        if (c < widths.size())
            head->resizeSection(c, widths.at(c));
        head->setSectionHidden(c, c >= visible);
    }
    m_defaultLayout = head->saveState();
}

void TListTree::SetMinimumColumnWidth(int column, int width)
{
    m_minimumWidths.insert(column, width);
    if (header()->sectionSize(column) < width)
        header()->resizeSection(column, width);
}

QModelIndexList TListTree::SelectedRows() const
{
    if (!selectionModel())
        return {};
    QModelIndexList rows = selectionModel()->selectedRows(0);
    // The selection model lists rows in the order they were selected; the
    // commands walk them in the list's order.
    const auto path = [](QModelIndex index) {
        QList<int> rows;
        for (; index.isValid(); index = index.parent())
            rows.prepend(index.row());
        return rows;
    };
    std::sort(rows.begin(), rows.end(),
              [&path](const QModelIndex &a, const QModelIndex &b) { return path(a) < path(b); });
    return rows;
}

QMenu *TListTree::CreateColumnMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("VTHeaderPopupMenu1"));
    QHeaderView *head = header();
    QAbstractItemModel *m = model();
    if (!m)
        return menu;
    int shown = 0;
    for (int c = 0; c < head->count(); ++c)
        shown += head->isSectionHidden(c) ? 0 : 1;
    for (int v = 0; v < head->count(); ++v) {
        const int logical = head->logicalIndex(v);
        QAction *action = menu->addAction(m->headerData(logical, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(!head->isSectionHidden(logical));
        // The last visible column stays: a list without columns shows nothing.
        action->setEnabled(!(action->isChecked() && shown == 1));
        connect(action, &QAction::toggled, this, [this, logical](bool on) {
            header()->setSectionHidden(logical, !on);
            if (on && header()->sectionSize(logical) == 0)
                header()->resizeSection(logical, header()->defaultSectionSize());
        });
    }
    return menu;
}

void TListTree::ShowColumnMenu(const QPoint &pos)
{
    QMenu *menu = CreateColumnMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header()->mapToGlobal(pos));
}

void TListTree::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTreeView::setModel(model);
    if (!model)
        return;
    // Held before the view hears of the change, so that its own updates
    // for it wait too.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &TListTree::HoldChanges);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TListTree::HoldChanges);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &TListTree::HoldChanges);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &TListTree::HoldChanges);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TListTree::HoldChanges);
    // New captions are shown at once.
    connect(model, &QAbstractItemModel::headerDataChanged, this, &TListTree::FlushChanges);
}

// --- Drawing at most once a second ------------------------------------------

namespace {

// True when every event the area gets is one that shows what the user did.
bool isUserEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::Show:
    case QEvent::ContextMenu:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TListTree::Picture::take(QWidget *area)
{
    if (area->testAttribute(Qt::WA_WState_InPaintEvent))
        return false;
    taking = true;
    shown = area->grab();
    taking = false;
    return !shown.isNull();
}

bool TListTree::Picture::paint(QWidget *area, QPaintEvent *event) const
{
    const QRect rect = event->rect();
    if (shown.isNull() || !QRect(QPoint(), shown.deviceIndependentSize().toSize()).contains(rect))
        return false;
    QPainter painter(area);
    const qreal ratio = shown.devicePixelRatio();
    painter.drawPixmap(rect, shown, QRectF(rect.topLeft() * ratio, rect.size() * ratio));
    return true;
}

void TListTree::HoldChanges()
{
    m_changed = true;
    if (!m_changeDelay->isActive())
        m_changeDelay->start();
    if (!m_holding && viewport()->isVisible()) {
        // What the list shows now stands in for it until the end of the
        // second. The header is laid out with the rows, and is drawn from
        // its picture too. A list not on the screen needs no picture: it is
        // drawn afresh when it shows.
        m_holding = m_rows.take(viewport()) && m_header.take(header()->viewport());
        if (!m_holding)
            releasePictures();
    }
}

void TListTree::ChangeDelayOver()
{
    if (!m_holding)
        return;
    if (!m_changed || !viewport()->isVisible()) {
        // A quiet second: the list draws itself again as changes come.
        FlushChanges();
        return;
    }
    // Drawn once for the whole second's changes; the new picture stands in
    // until the end of the next one.
    m_changed = false;
    if (!m_rows.take(viewport())) {
        FlushChanges();
        return;
    }
    viewport()->update();
    m_changeDelay->start();
}

void TListTree::FlushChanges()
{
    m_changeDelay->stop();
    m_changed = false;
    if (!m_holding)
        return;
    m_holding = false;
    releasePictures();
    viewport()->update();
    header()->viewport()->update();
}

void TListTree::releasePictures()
{
    m_rows.shown = QPixmap();
    m_header.shown = QPixmap();
}

bool TListTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header()->viewport()) {
        if (event->type() == QEvent::Paint && m_holding && !m_header.taking) {
            if (m_header.paint(header()->viewport(), static_cast<QPaintEvent *>(event)))
                return true;
            FlushChanges();
        } else if (isUserEvent(event->type())) {
            FlushChanges();
        }
    }
    return QTreeView::eventFilter(watched, event);
}

void TListTree::dataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &)
{
    // Rows have one height and no editors: a change needs only a paint.
    HoldChanges();
}

bool TListTree::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint && m_holding && !m_rows.taking) {
        // While changes wait, the list is drawn from its last picture.
        if (m_rows.paint(viewport(), static_cast<QPaintEvent *>(event)))
            return true;
        FlushChanges();
    } else if (isUserEvent(event->type())) {
        // The user is at the list: it shows what is there now.
        FlushChanges();
    }
    return QTreeView::viewportEvent(event);
}

void TListTree::scrollContentsBy(int dx, int dy)
{
    FlushChanges();
    QTreeView::scrollContentsBy(dx, dy);
}

void TListTree::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        // The right and middle buttons select like the left one, except that
        // they keep a selection the row is part of, for the menu to act on.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && selectionModel()) {
            const auto rows = QItemSelectionModel::Rows;
            if (selectionModel()->isSelected(index))
                selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            else
                selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rows);
        }
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TListTree::keyPressEvent(QKeyEvent *event)
{
    FlushChanges();
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit deleteRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TListTree::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_popup) {
        event->accept();
        m_popup->popup(event->globalPos());
        return;
    }
    QTreeView::contextMenuEvent(event);
}
