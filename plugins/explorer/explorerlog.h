#pragma once

#include "plugins/explorer/kitnamespace.h"

#include "contract/messages.h"

#include <QObject>
#include <QPointer>
#include <QStringList>


namespace SIVANO_EXPLORER_NS {

// The log lines an explorer window's downloads report, and the log window
// (one per explorer window) that shows them. A double click on the watched
// area (the status bar) opens the log window.
class TExplorerLog : public QObject
{
    Q_OBJECT

public:
    // Lines kept; older ones go first, so a chatty server cannot fill the
    // memory.
    static constexpr int MaxLines = 10000;

    TExplorerLog(TPluginForm *owner, QWidget *clickArea);
    ~TExplorerLog() override;

    const QStringList &Lines() const { return m_lines; }
    // Keeps the line and shows it at the end of the open log window.
    void Add(const QString &line);
    // Opens the log window filled with the lines, or brings it to front.
    void Show();
    // Frees the log window.
    void Close();
    TfoMessages *Window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The newest lines the log window's first width is made for.
    static constexpr int FittedLines = 500;
    void fitWindow(TfoMessages *window) const;

    TPluginForm *m_owner;
    QStringList m_lines;
    QPointer<TfoMessages> m_window;
};

} // namespace SIVANO_EXPLORER_NS
