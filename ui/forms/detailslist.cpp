/*
 * Shows one download's log as a single-column, header-less list of lines, each painted by a
 * delegate on the background LineColor picks, with the text DrawnText trims. ShowDownload rebuilds
 * the rows from a download (a title line, then its status lines) and remembers the serial it was
 * given; AppendLine adds lines at the end. resizeEvent keeps the only column just inside the panel
 * and, while the user drags the splitter, saves the panel's height in the options.
 */
#include "ui/forms/detailslist.h"

#include "base/utils.h"
#include "contract/plugindownload.h"
#include "core/options.h"
#include "core/statuslines.h"
#include "core/sucker.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace {

// Paints a line on its colour; selection and focus are not drawn, the
// colours carry the meaning.
class DetailsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString line = index.data().toString();
        // Pen and font are set for this row only; save and restore keep them from reaching the
        // rows drawn after it.
        painter->save();
        painter->fillRect(option.rect, TDetailsList::LineColor(line));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        // The width is two less than the row's, matching the 2-pixel indent of the drawing area,
        // so trimmed text never runs past the right edge.
        const QString text = TDetailsList::DrawnText(line, metrics, option.rect.width() - 2);
        const QRect area = option.rect.adjusted(2, 0, 0, 0);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
        painter->restore();
    }
};

} // namespace

TDetailsList::TDetailsList(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("DetailsList"));
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column does not stretch; resizeEvent sets its width instead.
    header()->setStretchLastSection(false);
    // The delegate is parented to the list, so Qt deletes it with the list.
    setItemDelegate(new DetailsDelegate(this));
}

TDetailsList::~TDetailsList() = default;

void TDetailsList::ClearDownload()
{
    clear();
    // A serial of 0 is what Serial() reports for an empty panel.
    m_serial = 0;
}

void TDetailsList::ShowDownload(TPluginDownload *download, qint64 serial)
{
    // Clearing comes first, so a null download leaves the panel empty with serial 0.
    ClearDownload();
    if (!download)
        return;
    m_serial = serial;
    QList<QTreeWidgetItem *> items;
    items << new QTreeWidgetItem(QStringList(download->GetName() + QStringLiteral(" - ") + TSUtils::urlWithoutLogin(download->Url)));
    for (const QString &line : StatusLines::Of(download))
        items << new QTreeWidgetItem(QStringList(line));
    // All rows are added in one call rather than one by one.
    addTopLevelItems(items);
}

void TDetailsList::AppendLine(const QString &text)
{
    auto *item = new QTreeWidgetItem(QStringList(text));
    addTopLevelItem(item);
    setCurrentItem(item);
    scrollToItem(item);
}

QStringList TDetailsList::Lines() const
{
    QStringList lines;
    for (int i = 0; i < topLevelItemCount(); ++i)
        lines << topLevelItem(i)->text(0);
    return lines;
}

QColor TDetailsList::LineColor(const QString &line)
{
    // For example ">GET" is green, "<200" is red, and "=note" or any other line is blue.
    if (line.startsWith(QLatin1Char('>')))
        return QColor(0xC0, 0xFF, 0xC0);
    if (line.startsWith(QLatin1Char('<')))
        return QColor(0xFF, 0xC0, 0xC0);
    return QColor(0x6F, 0xD7, 0xF5);
}

QString TDetailsList::DrawnText(const QString &line, const QFontMetrics &metrics, int width)
{
    QString text = line;
    // Only these three markers are removed: "=note" is drawn as "note", "#x" stays "#x".
    if (!text.isEmpty() && (text[0] == QLatin1Char('<') || text[0] == QLatin1Char('=') || text[0] == QLatin1Char('>')))
        text.remove(0, 1);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The longest start of the text that fits, found by halving.
    qsizetype low = 0;
    qsizetype high = text.size();
    // The start of length low always fits and any start longer than high does not; mid rounds up
    // so low always moves. For a 10-character text whose first 6 fit: mid 5 fits, mid 8 not, mid 6
    // fits, mid 7 not, giving 6.
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low);
}

void TDetailsList::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    // The column is the panel width less ColumnMargin, never negative on a narrow panel.
    setColumnWidth(0, std::max(0, width() - ColumnMargin));
    // A resize while the left button is down is the user dragging the
    // splitter: the height is kept for the next start.
    if (Sucker && Sucker->Options && (QGuiApplication::mouseButtons() & Qt::LeftButton)
        && event->size().height() != event->oldSize().height())
        Sucker->Options->SetInt(optDetailsHeight, height());
}
