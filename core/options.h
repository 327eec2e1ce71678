#pragma once

#include "core/watchedstringlist.h"
#include "base/xmldocument.h"

#include <QString>

#include <array>
#include <functional>

// The index of every setting. The order is fixed: plug-ins and stored
// files know the settings by these positions and names.
enum TOptionIndex : int {
    optMinimizeClose = 0,
    optStartMinimized = 1,
    optDownloadDir = 2,
    optCounterType = 3,
    optSelectedPage = 4,
    optShowDetails = 5,
    optDetailsHeight = 6,
    optTipOfTheDay = 7,
    optDownloadHide = 8,
    optErrorWait = 9,
    optMiscMaxDown = 10,
    optNntpHosts = 11,
    optNntpSpool = 12,
    optToolBarPositions = 13,
    optMonitorPrompt = 14,
    optProxies = 15,
    optAnonEmail = 16,
    optProjectHistory = 17,
    optLimitHistory = 18,
    optHistoryNoProject = 19,
    optSaveHistory = 20,
    optBinaryFirst = 21,
    optDropVisible = 22,
    optDropAlpha = 23,
    optDropTop = 24,
    optDropLeft = 25,
    optDropSize = 26,
    optNntpCycling = 27,
    optConfHistory = 28,
    optConfProject = 29,
    optConfDown = 30,
    // The main window's frame; the stored names (MainWidth, MainHeight,
    // MainTop, MainLeft) do not say what each holds, these do.
    optMainFrameLeft = 31,
    optMainFrameTop = 32,
    optMainFrameWidth = 33,
    optMainFrameHeight = 34,
    optProjectSound = 35,
    optNoSound = 36,
    optRememberDir = 37,
    optThreadPriority = 38,
    optDownloadPriority = 39,
    optAvoidCollisions = 40,
    optRetrieveDate = 41,
    optMonitorCtrl = 42,
    optMonitorDisabled = 43,
    optMonitorExplorer = 44,
    optMonitorIgnore = 45,
    optMonitorExt = 46,
    optMonitorNetscape = 47,
    optMonitorClipboard = 48,
    optMinimizeTray = 49,
    optMinimizeDone = 50,
    optAutoRestore = 51,
    optAutoCloseMsg = 52,
    optLaunchWindows = 53,
    optHintsDisabled = 54,
    optHintsMinimized = 55,
    optAutoCloseDelay = 56,
    optShowGrids = 57,
    optShowBar = 58,
    optRestoreSimple = 59,
    optDisplaySmallSize = 60,
    optUseLog = 61,
    optColumns = 62,
    optDetailLog = 63,
    optFiltering = 64,
    optFilters = 65,
    optBarWidth = 66,
    optWebNoDialog = 67,
    optLanguage = 68,
    optHintNewDownload = 69,
    optHintDownEnd = 70,
    optHintDownError = 71,
    optHintPrjEnded = 72,
    optHintSpamKilled = 73,
    optHintPopupKilled = 74,
    optAntivirus = 75,
    optAntivirusParams = 76,
    optAntiExtensions = 77,
    optDownloadPaths = 78,
    optProjectAutoSave = 79,
    optAddUrlsWidth = 80,
    optAddUrlsHeight = 81,
    optSupportRobot = 82,
    optLastUpdateCheck = 83,
    optNoHintsNNTP = 84,
    optOptionsWidth = 85,
    optOptionsHeight = 86,
    optScheduler = 87,
    optShowDownloadsTray = 88,
    optAutoShowDownloads = 89,
    optDetailedDownProp = 90,
    optDisableMentorix = 91,
    optSpeedIndicator = 92,
    optMonitorLeech = 93,
    optAutoDownloads = 94,
    optDownAutoStart = 95,
    optDownAutoExecute = 96,
    OptionCount
};

// Every setting of the program in memory: the indexed options, the sections
// of the plug-ins and protocols, and three lists kept in step with options.
// Values are kept as element text: an option that was never set or loaded
// has no element and answers its default, and is never written back.
class TOptions
{
public:
    TOptions();
    ~TOptions();

    TOptions(const TOptions &) = delete;
    TOptions &operator=(const TOptions &) = delete;

    // The option table. Every index has a text, a Boolean and an integer
    // default; those its type does not use are empty, true and 0.
    static QString OptionName(int index);
    static QString DefaultStr(int index);
    static bool DefaultBool(int index);
    static qint64 DefaultInt(int index);

    // By index. A missing element gives the default; a present text always
    // wins, even when empty; an integer that is not a number reads as -1; a
    // Boolean with an empty text gives the default and any other text that
    // is neither a number nor true/false reads as false. An index outside
    // the table reads as the empty default and is never written.
    bool GetBool(int index) const;
    qint64 GetInt(int index) const;
    QString GetStr(int index) const;
    // GetStr with a trailing "/"; a "\" from an older file counts as "/".
    QString GetDir(int index) const;
    void SetBool(int index, bool value);
    void SetInt(int index, qint64 value);
    void SetStr(int index, const QString &value);

    // The global history's size limit as the history applies it: 0 when the
    // setting is 0, negative or not a number, which all mean "no limit".
    qint64 HistoryLimit() const;

    // Options that act on the system as soon as they are set: each writes
    // the option, then applies it through OnApplySetting.
    void SetMonitorExplorer(bool value);
    void SetMonitorNetscape(bool value);
    void SetMonitorClipboard(bool value);
    void SetMinimizeTray(bool value);
    void SetLaunchWindows(bool value);
    // The relaunch marker: the file "relaunch.dat" in the program folder,
    // whose presence is the setting.
    bool GetRelaunch() const;
    void SetRelaunch(bool value);

    // By element name, for the host interface: any name, also one outside
    // the table, with the caller's default. The setters then report
    // through OnNamedOptionChanged.
    bool GetNamedBool(const QString &name, bool defaultValue) const;
    qint64 GetNamedInt(const QString &name, qint64 defaultValue) const;
    QString GetNamedStr(const QString &name, const QString &defaultValue) const;
    void SetNamedBool(const QString &name, bool value);
    void SetNamedInt(const QString &name, qint64 value);
    void SetNamedStr(const QString &name, const QString &value);

    // The section element: the plug-ins area's child of that name, else the
    // option element of that name, else a new empty child of the plug-ins
    // area. Never null.
    XmlElement *GetSection(const QString &name);
    // The same lookup without adding anything: null when neither area has
    // an element of that name.
    XmlElement *FindSection(const QString &name) const;
    XmlElement *GetNntpHosts() { return GetSection(QStringLiteral("NntpHosts")); }
    XmlElement *GetProxies() { return GetSection(QStringLiteral("Proxies")); }
    XmlElement *GetColumns() { return GetSection(QStringLiteral("Columns")); }
    XmlElement *GetScheduler() { return GetSection(QStringLiteral("Scheduler")); }

    // Values of a section in the plug-ins area only; a missing section or
    // value gives the default. The setters create what is missing.
    qint64 GetSectionInt(const QString &section, const QString &name, qint64 defaultValue) const;
    QString GetSectionStr(const QString &section, const QString &name, const QString &defaultValue) const;
    bool GetSectionBool(const QString &section, const QString &name, bool defaultValue) const;
    void SetSectionInt(const QString &section, const QString &name, qint64 value);
    void SetSectionStr(const QString &section, const QString &name, const QString &value);
    void SetSectionBool(const QString &section, const QString &name, bool value);

    qint64 GetMaxDownloadsHttp() const;
    qint64 GetMaxDownloadsFtp() const;
    qint64 GetMaxDownloadsNntp() const;
    void SetMaxDownloadsHttp(qint64 value);
    void SetMaxDownloadsFtp(qint64 value);
    void SetMaxDownloadsNntp(qint64 value);

    // Root is the settings document's root. Loading copies the option
    // elements of known names and the "Plugins" section, refills the lists
    // and applies the options with side effects. An option set before the
    // load (the controller decides the language first) keeps its value.
    void LoadFromXml(const XmlElement *root);
    // Appends "Plugins" and then every option element present, in index
    // order.
    void SaveToXml(XmlElement *root);

    // One child element per option that has a value; sections are option
    // elements with children.
    XmlDocument Xml;
    // Root "Plugins": one child per plug-in or protocol section.
    XmlDocument PluginsXml;
    // Set by the controller when the program runs for the first time.
    bool FirstLaunch = false;
    // Mirrors of MonitorIgnore and MonitorExt as comma text, and of the
    // "Filters" section; changes through their own operations are written
    // back at once.
    WatchedStringList IgnoreList;
    WatchedStringList ExtList;
    WatchedStringList Filters;

    // What other objects do when settings change; the controller connects
    // them. Unset hooks do nothing.
    // Applies MonitorExplorer, MonitorNetscape, MonitorClipboard,
    // MinimizeTray or LaunchWindows to the system.
    std::function<void(int index, bool value)> OnApplySetting;
    // Every plug-in loads its options from, or saves them into, PluginsXml.
    std::function<void()> OnLoadPluginOptions;
    std::function<void()> OnSavePluginOptions;
    // LimitHistory was set: the global history trims itself to HistoryLimit().
    std::function<void()> OnLimitHistory;
    // A named setter wrote a value: the main window re-reads the options.
    std::function<void()> OnNamedOptionChanged;

private:
    // The option's element through a table by index, built again whenever
    // the elements of the document change.
    const XmlElement *option(int index) const;
    void indexOptions() const;
    void writeOption(int index, const QString &text);
    void writeNamed(const QString &name, const QString &text);
    const XmlElement *pluginSection(const QString &name) const;
    void setSideEffect(int index, bool value);
    void applySetting(int index, bool value);
    void writeFilters();
    void refillLists();

    bool m_loading = false;
    mutable const XmlElement *m_indexedRoot = nullptr;
    mutable quint64 m_indexedRevision = 0;
    mutable std::array<const XmlElement *, OptionCount> m_byIndex{};
};
