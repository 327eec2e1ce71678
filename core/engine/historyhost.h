#pragma once

#include <QString>

#include <functional>

class TOptions;
class TSHistory;
class TSHistoryCats;
class TSHistoryItem;
class TSProject;

// What histories, their items and the categories need from the controller
// and the windows. The controller fills it in once at start-up (Connect) and
// clears it at shut-down; tests replace single members. Unset hooks do
// nothing, or answer as noted.
struct THistoryHost
{
    TOptions *Options = nullptr;          // null: every setting at its default
    TSHistory *History = nullptr;         // the global history
    TSHistoryCats *Categories = nullptr;  // the controller's categories

    // The controller's history-changed and history-item-removed events.
    std::function<void(TSHistoryItem *)> HistoryChanged;
    std::function<void(TSHistoryItem *)> HistoryItemRemoved;
    // A fresh identifier; unset, a counter of this object's own.
    std::function<qint32()> NewId;
    // Name of a download's owning project.
    std::function<QString(TSProject *)> ProjectName;
    // A warning box with Yes, No and Cancel; true for Yes. Unset: No.
    std::function<bool(const QString &text)> AskWarning;
    // Runs step once the event loop is free again (no download is in the
    // middle of reporting). Unset: at once.
    std::function<void(std::function<void()> step)> Later;
    // Hands addresses (comma text) to the controller's add-URLs step.
    std::function<void(const QString &commaText)> AddUrls;
    // The desktop's "open" on a file or folder (WindowServices::openDocument);
    // true when it was handed over. Unset: nothing opens.
    std::function<bool(const QString &path)> OpenDocument;
    // The save progress window of a long history: step done of total.
    std::function<void(const QString &caption, int done, int total)> SaveProgress;

    // Points the host at the controller's objects and makes history trim
    // itself whenever the LimitHistory setting changes.
    void Connect(TOptions *options, TSHistory *history, TSHistoryCats *categories);
    // Back to an empty host; the options hook is cleared too, so call it
    // while the options still live.
    void Reset();

    const TOptions &options() const;
    qint32 newId();
    bool openDocument(const QString &path) const;

private:
    qint32 m_nextId = 1;
};

// The one host of the program.
THistoryHost &HistoryHost();
