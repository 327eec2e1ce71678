#pragma once

#include "core/services/statistics.h"
#include "ui/forms/sform.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QTreeWidgetItem;
class TNetworkStats;

namespace Ui {
class TfoStats;
}

// The "Statistics" window: the totals of the program's counters, a bar chart
// per counter for this or last month or year, and the machine's network
// adapters and open TCP ports. Modeless and at most one (foStats); the
// figures are read when it opens and when a chart is redrawn.
class TfoStats : public TSForm
{
    Q_OBJECT

public:
    // tcpTable: the kernel's connection table the network page lists.
    explicit TfoStats(const QString &tcpTable = QStringLiteral("/proc/net/tcp"), QWidget *parent = nullptr);
    ~TfoStats() override;

    // The main window's statistics action: the open window comes to the
    // front (restored when minimised), or a new one opens.
    static TfoStats *ShowStats();

    // One chart value per day or month: the counts divided by divisor,
    // truncated toward zero, kept to their low 32 bits.
    static QList<qint32> ConvertMonth(const TStatMonth &month, qint64 divisor);
    static QList<qint32> ConvertYear(const TStatYear &year, qint64 divisor);
    // Draws a bar chart of values the size of image into it.
    void DrawPeriodChart(const QList<qint32> &values, const QString &title, QLabel *image);

    // What the last drawing into a picture showed.
    struct DrawnChart
    {
        QString Title;
        QList<qint32> Values;
        QSize Size;
    };
    DrawnChart Drawn(const QLabel *image) const { return m_drawn.value(image); }

    QAction *actHelp() const { return m_actHelp; }

    // Bytes to megabytes on the downloads page.
    static constexpr qint64 DownloadsDivisor = 1048576;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A new language: the totals and the charts' titles are made again.
    void changeEvent(QEvent *event) override;

private slots:
    void MenuTreeChange(QTreeWidgetItem *current);
    void DownPeriodCloseUp();
    void PopPeriodCloseUp();
    void AdsPeriodCloseUp();
    void SpamPeriodCloseUp();
    void AdaptersBoxSelect(int index);
    void CloseButtonClick();
    void actHelpExecute();

private:
    enum ChartPage { DownPage, PopPage, AdsPage, SpamPage, ChartPages };
    struct ChartSheet
    {
        QWidget *Sheet = nullptr;
        QComboBox *Period = nullptr;
        QLabel *Image = nullptr;
        QString Category;
        qint64 Divisor = 1;
        // This month, last month, this year, last year.
        const QString *Titles[4] = {};
    };

    void FormCreate(const QString &tcpTable);
    void fillTotals();
    void fillNetwork(const QString &tcpTable);
    void redraw(ChartPage page);
    void DownSheetResize() { redraw(DownPage); }
    void PopSheetResize() { redraw(PopPage); }
    void AdsSheetResize() { redraw(AdsPage); }
    void SpamSheetResize() { redraw(SpamPage); }

    std::unique_ptr<Ui::TfoStats> ui;
    std::unique_ptr<TNetworkStats> m_networkStats;
    ChartSheet m_sheets[ChartPages];
    QAction *m_actHelp = nullptr;
    QHash<const QLabel *, DrawnChart> m_drawn;
};

// The open statistics window, if any.
extern QPointer<TfoStats> foStats;
