#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;

// Panel 1 of the status bar: the controller's speed graph, stretched. Named
// apart from the meter's TSpeedGraph: two classes of one name in one program
// share their out-of-line members at link time.
class TStatusSpeedGraph : public QWidget
{
    Q_OBJECT

public:
    explicit TStatusSpeedGraph(QWidget *parent = nullptr);
    // Where the last paint put the graph.
    QRect GraphRect() const { return m_graphRect; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_graphRect;
};

// The main window's status bar and its menu, and the one-second refresh:
// speed, graph, files to do, the total counter, the tray hint.
class TMainStatus : public QObject
{
    Q_OBJECT

public:
    // The kinds of download whose maximum the status menu sets.
    enum TKind { kHttp, kFtp, kNntp, kMisc };

    // options: the action the panel's button runs (Preferences); reset (which
    // runs ResetCounter) and speedLimits go into its menu.
    TMainStatus(QStatusBar *status, QAction *options, QAction *reset, const QList<QAction *> &speedLimits,
                QObject *parent = nullptr);
    ~TMainStatus() override;

    // The refresh: at most once a second (on Clock), the first always.
    void RefreshTick();
    // The refresh now, whenever the last one ran.
    void Refresh();
    void UpdateTotalCounter();
    // The downloads' total counter starts again from zero.
    void ResetCounter();
    // The counter unit items follow CounterType.
    void UpdateCounterChecks();
    // Panel 5: the latest hint or status text.
    void ShowText(const QString &text);

    // The panels' widgets, left to right.
    QLabel *SpeedPanel() const { return m_speed; }
    TStatusSpeedGraph *Graph() const { return m_graph; }
    QToolButton *OptionsButton() const { return m_button; }
    QLabel *FilesPanel() const { return m_files; }
    QLabel *SizePanel() const { return m_size; }
    QLabel *TextPanel() const { return m_text; }
    QMenu *StatusPopup() const { return m_popup; }
    // The "1" ... "5", "Other..." submenu of a kind.
    QMenu *MaxMenu(TKind kind) const { return m_maxMenus[kind]; }
    QString TrayHint() const { return m_trayHint; }

    // The total counter's text by CounterType (its low 7 bits count).
    static QString CounterText(qint64 total, qint64 counterType);
    // Panel 4's width for a text w pixels wide.
    static int SizePanelWidth(int textWidth);
    // The tray icon's hint for n files to do at speed.
    static QString TrayHintText(qint64 files, const QString &speed);

    // The current maximum of a kind, and setting it (1 to 20 only; the
    // start pass runs in every case).
    static qint64 MaxDownloads(TKind kind);
    static void SetMaxDownloads(TKind kind, qint64 value);
    // The answer of an item of a kind's submenu: "1" to "5" give their
    // number; "Other..." (number 0) asks through AskOther with the current
    // maximum. Empty when the user cancelled.
    std::optional<qint64> AskMaxDownloads(TKind kind, int number);

    // Milliseconds on a clock that never goes back; tests give their own.
    std::function<qint64()> Clock;
    // The "Other..." window; tests answer it. Empty: cancelled.
    std::function<std::optional<qint64>(qint64 current)> AskOther;

    static constexpr int RefreshMs = 1000;

protected:
    // A new language: the panels take its texts at once.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *BuildPopup(const QList<QAction *> &speedLimits, QAction *reset);
    void MaxMenuShow(TKind kind);
    void MaxItemChosen(TKind kind, int number);
    std::optional<qint64> AskOtherWindow(qint64 current);

    QStatusBar *m_status;
    QLabel *m_speed;
    TStatusSpeedGraph *m_graph;
    QToolButton *m_button;
    QLabel *m_files;
    QLabel *m_size;
    QLabel *m_text;
    QMenu *m_popup;
    QActionGroup *m_counterGroup = nullptr;
    QMenu *m_maxMenus[4] = {};
    QString m_trayHint;
    std::optional<qint64> m_lastRefresh;
};
