#pragma once

#include "spoolfile.h"

#include "contract/headercaptions.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace NewsRover {

class TMsgsData;
struct TMsgTitle;

// One row of the message tree: a message or a title, never both. Rows own
// their children.
struct TMsgRow
{
    TMsgRow *Parent = nullptr;
    std::vector<std::unique_ptr<TMsgRow>> Children;
    int Row = 0;  // position among the parent's children
    TMsgsData *Message = nullptr;
    TMsgTitle *Title = nullptr;
    bool Checked = false;
};

// One part of a message. Dates are milliseconds since the epoch, 0 when
// unknown.
struct TMsgData
{
    QString Key;  // the subject without its part counter
    qint64 Size = 0;
    qint64 Date = 0;
    qint32 Lines = 0;
    QString Reference;
    QString Id;
    QString Url;
    qint32 Part = 0;  // 0 when the subject has no counter
    qint32 Index = 0;
    qint32 TimeToLive = 0;  // seconds
};

// One message: the parts of a post that share a key and a part total.
class TMsgsData
{
public:
    QList<TMsgData> Parts;  // in arrival order
    QString Key;
    QString Author;
    qint32 TotalParts = 1;
    TMsgRow *Node = nullptr;  // its row; null while filtered out
    QString References;       // the first header's, blanks cleaned up
    QString ThreadKey;        // References + " " + id, cleaned up the same way
    QString Url;              // the first header's address
    qint64 Lines = 0;
    qint64 Size = 0;
    qint32 TimeToLive = 0;  // smallest over the parts; 0 none yet
    qint64 Date = 0;        // earliest over the parts; 0 none yet
    bool New = false;        // from the server during this visit
    bool Downloaded = false; // its parts were queued

    // Adds a part unless the message has a part of that number at least as
    // large, or the part has no number and the message several parts.
    // True when added.
    bool AddPart(const TMsgData &part);
    bool Complete() const { return Parts.size() == TotalParts; }
    // Sums and extremes again from the parts held.
    void Recount();

private:
    qsizetype findPart(qint32 number);
    // Adds a part's size and lines to the sums and its date and time to
    // live to the extremes.
    void count(const TMsgData &part);
    // Part number to position in Parts, kept once a post has many parts.
    std::unique_ptr<QHash<qint32, qsizetype>> m_partIndex;
};

// A title row grouping similar multi-part messages.
struct TMsgTitle
{
    QString Title;  // where grouped keys differ, spaces
    TMsgRow *Node = nullptr;
};

// The message tree of the open news group: how each header becomes a part
// of a message, how the parts of a post are joined, how replies go under
// the message they answer and similar multi-part posts under one title row,
// and which messages the filters show. Rows carry check boxes in the first
// column and their colour as BackgroundRole.
//
// Joining runs through hash maps (key and part total to the message, thread
// key to the first message holding it) and title rows are looked up by
// length, so headers cost about the same however many have arrived.
class TMessageModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn { colMessage, colParts, colDate, colSize, colAuthor, colLines, colTimeToLive, ColumnCount };

    explicit TMessageModel(QObject *parent = nullptr);
    ~TMessageModel() override;

    // The open group's headers and what is made of them.
    QList<TSpoolData> Spool;
    std::vector<std::unique_ptr<TMsgsData>> Messages;
    std::vector<std::unique_ptr<TMsgTitle>> Titles;
    qint32 HighestIndex = 0;
    qint64 TotalSize = 0;
    QString FilterMask;  // "*" + text + "*", empty for none

    // The filter menu's checks.
    bool ShowIncomplete = false;
    bool ShowSmall = true;
    bool ShowSingle = true;
    bool ShowMulti = true;
    bool ShowNew = false;
    bool ShowAll = false;

    // Texts of sizes and durations (the host's); plain numbers when unset.
    std::function<QString(qint64)> FormatSize;
    std::function<QString(qint32)> FormatLength;

    // Empties the tree, Messages, Titles and TotalSize; the spool stays.
    void ClearMessages();
    // Many headers at once (a spool load): views hear one reset at the end
    // instead of a signal per row.
    void BeginUpdate();
    void EndUpdate();
    // The oldest header date seen in the open group; headers' times to
    // live count from it.
    QDateTime OldestDate() const;
    void SetOldestDate(const QDateTime &date);

    void AddHeader(const QString &subject, const QString &author, bool fromSpool, const QString &url,
                   const QString &id, const QString &reference, qint32 lines, qint64 size, qint32 index,
                   const QDateTime &date);
    // Drops every header and part below index min, the messages left
    // without parts and the title rows left without children.
    void PurgeBelow(qint32 min);

    bool MatchesFilter(const TMsgsData &message) const;
    // Sets FilterMask from the filter box's text (a text unchecks ShowAll)
    // and runs the filter pass.
    void SetFilterText(const QString &text);
    // Gives every message that passes the filters a row and takes it from
    // those that fail; title rows left empty go.
    void ApplyFilter();

    // "(rows/messages) size" for the status bar.
    QString CountsText() const;
    int TotalRows() const { return m_rowCount; }

    void CheckAll(bool checked);
    void SetChecked(const QModelIndex &index, bool checked);
    // Marks a message as queued; its row takes the downloaded colour.
    void SetDownloaded(TMsgsData *message);
    // The messages of the checked rows, in tree order.
    QList<TMsgsData *> CheckedMessages() const;

    TMsgsData *MessageAt(const QModelIndex &index) const;
    TMsgTitle *TitleAt(const QModelIndex &index) const;
    QModelIndex IndexOf(const TMsgRow *row) const;

    // The key, part and total of a subject: the last valid "(n/m)" counter
    // wins and every valid one is cut; brackets count as parentheses when
    // no part was found. total is at least 1.
    static void ParseParts(const QString &subject, QString &key, qint32 &part, qint32 &total);
    // Whether key b belongs under the title a: positions compared one by
    // one must mostly agree and the lengths differ by less than five. When
    // they do, the positions of a where they differ become spaces.
    static bool IsSimilarTitle(QString &a, const QString &b);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The colours of message rows.
    static const QColor IncompleteColour;
    static const QColor DownloadedColour;
    static const QColor NewColour;

signals:
    // The counts changed (a header, a filter pass, a purge).
    void countsChanged();

private:
    TMsgRow *rowOf(const QModelIndex &index) const;
    // Rows are added with the model's signals unless inside a reset.
    void placeMessage(TMsgsData *message, bool notify);
    TMsgTitle *similarTitle(const QString &key);
    TMsgTitle *addTitle(const QString &key, bool notify);
    TMsgRow *appendRow(TMsgRow *parent, TMsgsData *message, TMsgTitle *title, bool notify);
    void removeMessageRow(TMsgsData *message);
    void dropEmptyTitles();
    void compact();
    void rebuildMaps();
    void destroyRows();
    // Calls f for every row, the invisible root first, parents before
    // their children, without recursion.
    template<typename F>
    void forEachRow(F &&f);
    QString shownText(const TMsgRow *row) const;
    QColor rowColour(const TMsgRow *row) const;
    void sortRows(int column, Qt::SortOrder order);

    TMsgRow m_root;
    THeaderCaptions m_captions;
    int m_rowCount = 0;  // every row, title rows included
    bool m_resetting = false;
    int m_updates = 0;  // BeginUpdate depth
    qint64 m_oldest = 0; // OldestDate in milliseconds, 0 when unset
    QHash<QString, TMsgsData *> m_joins;     // key + total, for posts of several parts
    QHash<QString, TMsgsData *> m_threads;   // thread key to its first message
    QHash<qsizetype, std::vector<int>> m_titlesByLength;  // positions in Titles
    QSet<QString> m_authors;
};

} // namespace NewsRover
