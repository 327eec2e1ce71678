#pragma once

#include "contract/shorttext.h"

#include <QString>

#include <cstddef>
#include <limits>

// A date as the program stores it: days since 30 December 1899, the fraction
// being the time of day.
using TDateTime = double;

// Fixed-layout records hold 32-bit counts; larger values saturate instead of
// wrapping into nonsense.
constexpr qint32 clampToInt32(qint64 value)
{
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

// What the host tells a plug-in about one open project. The layout is shared
// with plug-in libraries and must not change.
struct TProjectInfo
{
    TShortText Name;
    TShortText FileName;
    qint32 Speed = 0;
    qint32 TotalFiles = 0;
    qint32 CurrentFiles = 0;
    quint8 Status = 0;
    quint8 Padding[3] = {};
    qint32 CurrentSize = 0;
    qint32 MaxFiles = 0;
    qint32 MaxSize = 0;
    qint32 Progress = 0;
    // The project's Id: the handle a plug-in passes back to the host. It is
    // looked up on every use, so a closed project simply is not found.
    qint32 Project = 0;
    TShortText Username;
    TShortText Password;
};

static_assert(sizeof(TProjectInfo) == 1060);
static_assert(offsetof(TProjectInfo, FileName) == 256);
static_assert(offsetof(TProjectInfo, Speed) == 512);
static_assert(offsetof(TProjectInfo, TotalFiles) == 516);
static_assert(offsetof(TProjectInfo, CurrentFiles) == 520);
static_assert(offsetof(TProjectInfo, Status) == 524);
static_assert(offsetof(TProjectInfo, CurrentSize) == 528);
static_assert(offsetof(TProjectInfo, MaxFiles) == 532);
static_assert(offsetof(TProjectInfo, MaxSize) == 536);
static_assert(offsetof(TProjectInfo, Progress) == 540);
static_assert(offsetof(TProjectInfo, Project) == 544);
static_assert(offsetof(TProjectInfo, Username) == 548);
static_assert(offsetof(TProjectInfo, Password) == 804);

// One item of the global history as the host hands it to a plug-in. The date
// sits at offset 512 with no padding after the 32-bit size, so the record is
// packed to four bytes.
#pragma pack(push, 4)
struct THistoryInfo
{
    TShortText FileName;
    TShortText Project;
    TDateTime Date = 0;
    qint32 Size = 0;
    TShortText Url;
    TShortText Referer;
    TShortText Category;
    TShortText Login;
    TShortText Password;
    qint32 Duration = 0;
    qint32 AverageSpeed = 0;
};
#pragma pack(pop)

static_assert(sizeof(THistoryInfo) == 1812);
static_assert(offsetof(THistoryInfo, Project) == 256);
static_assert(offsetof(THistoryInfo, Date) == 512);
static_assert(offsetof(THistoryInfo, Size) == 520);
static_assert(offsetof(THistoryInfo, Url) == 524);
static_assert(offsetof(THistoryInfo, Referer) == 780);
static_assert(offsetof(THistoryInfo, Category) == 1036);
static_assert(offsetof(THistoryInfo, Login) == 1292);
static_assert(offsetof(THistoryInfo, Password) == 1548);
static_assert(offsetof(THistoryInfo, Duration) == 1804);
static_assert(offsetof(THistoryInfo, AverageSpeed) == 1808);

// The options that go with a new download; used on one side of the boundary
// only.
struct TDownloadOptions
{
    quint8 Remember = 0;    // not 0: add the rest of the batch with these options, unasked
    qint32 Count = 0;       // addresses in the batch
    quint8 Priority = 0;
    QString Login;
    QString Password;
    QString FileName;       // full local path; empty: the protocol plug-in chooses
    QString Referer;        // overrides the referer of the add step when set
    QString Category;
    bool AutoStart = false;
    bool AutoExecute = false;
    bool Cancel = false;    // the user cancelled: drop the rest of the batch
    QString Mirrors;        // comma-separated addresses
};

// A harvested link: as found, and the form duplicates are recognised by.
struct TLink
{
    QString Text;
    QString Url;
};

// A harvested e-mail address and the page it was found on.
struct TEmail
{
    QString Name;
    QString Page;
    QString Address;
};

// One entry of an FTP listing.
struct TFile
{
    QString Url;
    TDateTime Date = 0;
    qint64 Size = 0;
};

// One group of a news server's group list.
struct TNewsGroup
{
    QString Name;
    qint32 Posts = 0;
};
