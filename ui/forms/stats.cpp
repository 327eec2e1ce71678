/*
 * Builds the statistics window. FormCreate ties each tree entry to a page and fills the totals and
 * the network page. It then sets up four chart sheets, each with a period box, a picture label, a
 * counter category, a divisor and four title strings. Every chart path ends in redraw: it reads
 * the chosen period from the shared statistics, converts the counts, and hands them to
 * DrawPeriodChart, which renders at the label's current size and records the result in m_drawn.
 * Choosing a period, resizing a picture or changing the language all call redraw again.
 */
#include "ui/forms/stats.h"

#include "core/services/networkstats.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/controls/bargraph.h"
#include "ui/controls/chart.h"

#include "ui_stats.h"

#include <QAction>
#include <QEvent>

#include <algorithm>

// A guarded pointer that turns null by itself when the window is deleted, so ShowStats never
// reuses a freed window.
QPointer<TfoStats> foStats;

namespace {

// The periods a chart shows, in the order of the period boxes.
QStringList periodCaptions()
{
    // The order matches the switch in redraw and each sheet's Titles: 0 this month, 1 last month,
    // 2 this year, 3 last year.
    return {Strings::PeriodMonth, Strings::PeriodLastMonth, Strings::PeriodYear, Strings::PeriodLastYear};
}

// The item data role under which each top-level tree entry keeps its page widget.
constexpr int PageRole = Qt::UserRole;

// For example, 5,000,000 bytes with divisor 1048576 gives 4.77, truncated to 4. The quotient's low
// 32 bits are then read as a signed value.
qint32 chartValue(qint64 count, qint64 divisor)
{
    // Division of signed 64-bit values truncates toward zero in C++.
    return qint32(quint32(quint64(count / divisor)));
}

} // namespace

TfoStats::TfoStats(const QString &tcpTable, QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoStats>())
{
    ui->setupUi(this);
    // Closing also deletes the window, and foStats turns null, so the next ShowStats builds a
    // fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate(tcpTable);
}

// The picture labels are children of the window and still exist after this body runs, so their
// event filter is removed first and their events no longer reach this object.
TfoStats::~TfoStats()
{
    // FormDestroy: the network statistics go with the window.
    for (const ChartSheet &sheet : m_sheets) {
        if (sheet.Image)
            sheet.Image->removeEventFilter(this);
    }
    // The global is cleared only while it still names this window, so a newer instance that
    // registered itself keeps its entry.
    if (foStats == this)
        foStats = nullptr;
}

TfoStats *TfoStats::ShowStats()
{
    // Reuses the window foStats names. Otherwise it creates one with the default TCP table and no
    // parent, which registers itself in FormCreate.
    TfoStats *window = foStats ? foStats.data() : new TfoStats();
    window->BringToFront();
    return window;
}

void TfoStats::FormCreate(const QString &tcpTable)
{
    foStats = this;

    const QList<QWidget *> pages = {ui->GeneralSheet, ui->DownSheet, ui->PopSheet,
                                    ui->AdsSheet,     ui->SpamSheet, ui->NetworkSheet};
    // Entries and pages pair by position: entry i opens pages[i]. An entry left without a page is
    // ignored by MenuTreeChange.
    for (int i = 0; i < ui->MenuTree->topLevelItemCount() && i < pages.size(); ++i)
        ui->MenuTree->topLevelItem(i)->setData(0, PageRole, QVariant::fromValue(pages.at(i)));
    connect(ui->MenuTree, &QTreeWidget::currentItemChanged, this, &TfoStats::MenuTreeChange);

    fillTotals();
    fillNetwork(tcpTable);

    // Only the downloads chart divides, turning bytes into megabytes; the other counters are
    // plotted as counted. Titles hold pointers to Strings members, so each redraw reads the text
    // in the current language.
    m_sheets[DownPage] = {ui->DownSheet, ui->DownPeriod, ui->DownImage, QStringLiteral("Downloads"), DownloadsDivisor,
                          {&Strings::StatDownMonth, &Strings::StatDownLMonth, &Strings::StatDownYear, &Strings::StatDownLYear}};
    m_sheets[PopPage] = {ui->PopSheet, ui->PopPeriod, ui->PopImage, QStringLiteral("Popups"), 1,
                         {&Strings::StatPopMonth, &Strings::StatPopLMonth, &Strings::StatPopYear, &Strings::StatPopLYear}};
    m_sheets[AdsPage] = {ui->AdsSheet, ui->AdsPeriod, ui->AdsImage, QStringLiteral("Ads"), 1,
                         {&Strings::StatAdsMonth, &Strings::StatAdsLMonth, &Strings::StatAdsYear, &Strings::StatAdsLYear}};
    m_sheets[SpamPage] = {ui->SpamSheet, ui->SpamPeriod, ui->SpamImage, QStringLiteral("Spams"), 1,
                          {&Strings::StatSpamMonth, &Strings::StatSpamLMonth, &Strings::StatSpamYear, &Strings::StatSpamLYear}};
    // Activated rather than changed: choosing the same period again redraws.
    connect(ui->DownPeriod, &QComboBox::activated, this, &TfoStats::DownPeriodCloseUp);
    connect(ui->PopPeriod, &QComboBox::activated, this, &TfoStats::PopPeriodCloseUp);
    connect(ui->AdsPeriod, &QComboBox::activated, this, &TfoStats::AdsPeriodCloseUp);
    connect(ui->SpamPeriod, &QComboBox::activated, this, &TfoStats::SpamPeriodCloseUp);
    // Each period box gets the four captions and starts at this month. Its chart is drawn once, at
    // the size the label has before the window is first shown.
    for (int page = 0; page < ChartPages; ++page) {
        ChartSheet &sheet = m_sheets[page];
        sheet.Period->addItems(periodCaptions());
        sheet.Period->setCurrentIndex(0);
        redraw(ChartPage(page));
        // The picture fills its page: a page that changes size redraws.
        sheet.Image->installEventFilter(this);
    }

    // The page is also set directly, so the general page shows even if the first entry carried no
    // page.
    ui->MenuTree->setCurrentItem(ui->MenuTree->topLevelItem(0));
    ui->Pages->setCurrentWidget(ui->GeneralSheet);
    // The box already chose index 0 while fillNetwork added items, before its signal was
    // connected, so the address labels are filled by a direct call.
    if (ui->AdaptersBox->count() > 0) {
        ui->AdaptersBox->setCurrentIndex(0);
        AdaptersBoxSelect(0);
    }

    connect(ui->CloseButton, &QPushButton::clicked, this, &TfoStats::CloseButtonClick);
    // WindowShortcut makes F1 act anywhere in this window, but not in other windows.
    m_actHelp = new QAction(this);
    m_actHelp->setObjectName(QStringLiteral("actHelp"));
    m_actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    m_actHelp->setShortcutContext(Qt::WindowShortcut);
    connect(m_actHelp, &QAction::triggered, this, &TfoStats::actHelpExecute);
    addAction(m_actHelp);
}

void TfoStats::changeEvent(QEvent *event)
{
    TSForm::changeEvent(event);
    // Before its creation steps the window has nothing to redraw.
    if (event->type() != QEvent::LanguageChange || !m_sheets[DownPage].Period)
        return;
    // The totals are rebuilt because their label texts come from translated format strings; the
    // numbers are read again as well.
    fillTotals();
    const QStringList periods = periodCaptions();
    // Only the caption texts are replaced, so each box keeps its chosen period. Every chart then
    // redraws with its title in the new language.
    for (int page = DownPage; page < ChartPages; ++page) {
        for (int i = 0; i < m_sheets[page].Period->count() && i < periods.size(); ++i)
            m_sheets[page].Period->setItemText(i, periods.at(i));
        redraw(ChartPage(page));
    }
}

void TfoStats::fillTotals()
{
    // Without the Sucker or its statistics, the labels keep the texts they had.
    if (!Sucker || !Sucker->Statistics)
        return;
    TStatistics &stats = *Sucker->Statistics;
    QString downloaded = Sucker->FormatSize(stats.GetDownloadsTotal());
    if (downloaded.isEmpty())
        downloaded = QStringLiteral("0 KB");
    ui->DownLabel->setText(Strings::formatText(Strings::StatDownloaded, {downloaded}));
    ui->PopLabel->setText(Strings::formatText(Strings::StatPopup, {QString::number(stats.GetPopupsTotal())}));
    ui->AdsLabel->setText(Strings::formatText(Strings::StatAds, {QString::number(stats.GetAdsTotal())}));
    ui->SpamLabel->setText(Strings::formatText(Strings::StatSpams, {QString::number(stats.GetSpamsTotal())}));
}

void TfoStats::fillNetwork(const QString &tcpTable)
{
    // The network statistics object lives as long as the window. AdaptersBoxSelect later looks up
    // its Adapters by the box's row.
    m_networkStats = std::make_unique<TNetworkStats>(tcpTable);
    for (const TAdapterInfo &adapter : m_networkStats->ListAdapters())
        ui->AdaptersBox->addItem(adapter.Description);
    // Connected after the items are added, so the automatic choice of the first item triggers
    // nothing here; FormCreate makes that call itself.
    connect(ui->AdaptersBox, &QComboBox::currentIndexChanged, this, &TfoStats::AdaptersBoxSelect);
    for (const TTcpConnection &connection : m_networkStats->ListConnections())
        new QTreeWidgetItem(ui->PortsList, {connection.Local, connection.Remote, connection.State});
    // Only the first two columns, the local and remote addresses, are fitted to their text.
    for (int column = 0; column < 2; ++column)
        ui->PortsList->resizeColumnToContents(column);
}

QList<qint32> TfoStats::ConvertMonth(const TStatMonth &month, qint64 divisor)
{
    QList<qint32> values;
    // Days is clamped into 0..Values.size(), so a negative or oversized count never reads past the
    // stored days. For example, Days 31 with 30 stored values gives 30 bars.
    const int days = std::clamp(month.Days, 0, int(month.Values.size()));
    for (int d = 0; d < days; ++d)
        values.append(chartValue(month.Values[d], divisor));
    return values;
}

QList<qint32> TfoStats::ConvertYear(const TStatYear &year, qint64 divisor)
{
    QList<qint32> values;
    // There is no day count to clamp here: every entry of the year becomes a bar.
    for (qint64 count : year)
        values.append(chartValue(count, divisor));
    return values;
}

void TfoStats::redraw(ChartPage page)
{
    ChartSheet &sheet = m_sheets[page];
    QList<qint32> values;
    QString title;
    const int period = sheet.Period->currentIndex();
    // A box with no selection (-1), an index above 3, or missing statistics leaves values and
    // title empty. An empty chart is still drawn at the picture's size.
    if (period >= 0 && period < 4 && Sucker && Sucker->Statistics) {
        TStatistics &stats = *Sucker->Statistics;
        switch (period) {
        case 0:
            values = ConvertMonth(stats.GetThisMonth(sheet.Category), sheet.Divisor);
            break;
        case 1:
            values = ConvertMonth(stats.GetLastMonth(sheet.Category), sheet.Divisor);
            break;
        case 2:
            values = ConvertYear(stats.GetThisYear(sheet.Category), sheet.Divisor);
            break;
        default:
            values = ConvertYear(stats.GetLastYear(sheet.Category), sheet.Divisor);
            break;
        }
        // The title pointer is dereferenced now, so the title is in the current language.
        title = *sheet.Titles[period];
    }
    DrawPeriodChart(values, title, sheet.Image);
}

void TfoStats::DrawPeriodChart(const QList<qint32> &values, const QString &title, QLabel *image)
{
    TChart chart;
    // The chart is rendered at the label's current pixel size, which is why every resize of the
    // label redraws it.
    chart.Width = image->width();
    chart.Height = image->height();
    chart.ShowTiming = false;
    chart.MarginLeft = 40;
    chart.MarginTop = 5;
    chart.MarginRight = 10;
    TBarGraph *graph = chart.AddBarGraph();
    graph->GridColor = 0xC0C0C0;
    graph->Title = title;
    graph->TitleSize = 8;
    graph->LegendFontSize = 4;
    graph->TicksAtCentres = false;
    QVariantList labels;
    for (int day = 1; day <= 31; ++day)
        labels.append(day);
    graph->SetLabels(labels);
    QVariantList numbers;
    for (qint32 value : values)
        numbers.append(value);
    graph->SetValues(numbers);
    image->setPixmap(QPixmap::fromImage(chart.Render()));
    // insert replaces the label's earlier record, so Drawn gives only the latest drawing.
    m_drawn.insert(image, {title, values, QSize(chart.Width, chart.Height)});
}

bool TfoStats::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the four pictures redraw; every event still goes on to the base class's
    // filter.
    if (event->type() == QEvent::Resize) {
        if (watched == ui->DownImage)
            DownSheetResize();
        else if (watched == ui->PopImage)
            PopSheetResize();
        else if (watched == ui->AdsImage)
            AdsSheetResize();
        else if (watched == ui->SpamImage)
            SpamSheetResize();
    }
    return TSForm::eventFilter(watched, event);
}

void TfoStats::MenuTreeChange(QTreeWidgetItem *current)
{
    // A null item arrives when the tree loses its current item. An entry without a stored page
    // changes nothing.
    if (!current)
        return;
    if (auto *page = current->data(0, PageRole).value<QWidget *>())
        ui->Pages->setCurrentWidget(page);
}

void TfoStats::DownPeriodCloseUp()
{
    redraw(DownPage);
}

void TfoStats::PopPeriodCloseUp()
{
    redraw(PopPage);
}

void TfoStats::AdsPeriodCloseUp()
{
    redraw(AdsPage);
}

void TfoStats::SpamPeriodCloseUp()
{
    redraw(SpamPage);
}

void TfoStats::AdaptersBoxSelect(int index)
{
    // A row past the Adapters list, or -1 when the box is emptied, leaves the IP and mask labels
    // as they were.
    if (!m_networkStats || index < 0 || index >= m_networkStats->Adapters.size())
        return;
    const TAdapterInfo &adapter = m_networkStats->Adapters.at(index);
    ui->IpLabel->setText(adapter.Ip);
    ui->MaskLabel->setText(adapter.Mask);
}

void TfoStats::CloseButtonClick()
{
    // With WA_DeleteOnClose set, closing also deletes the window.
    close();
}

void TfoStats::actHelpExecute()
{
    // Opens the assistant page "Main_Stats" for this window; nothing happens without the Sucker.
    if (Sucker)
        Sucker->ExecAgent(QStringLiteral("Main_Stats"), this);
}
