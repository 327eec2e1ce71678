#pragma once

#include <QString>

class XmlElement;

// Stand-in until the settings object lands: the option indexes are final,
// the storage behind them is not.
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
    optMainWidth = 31,
    optMainHeight = 32,
    optMainTop = 33,
    optMainLeft = 34,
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

class TOptions
{
public:
    TOptions();
    ~TOptions();

    bool GetBool(int index) const;
    qint64 GetInt(int index) const;
    QString GetStr(int index) const;
    void SetBool(int index, bool value);
    void SetInt(int index, qint64 value);
    void SetStr(int index, const QString &value);
};
