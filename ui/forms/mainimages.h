#pragma once

// Indexes of the main window's pictures: the small ones (ButtonImages) and
// the large ones of the navigation bar (LargeButtonImages) share them, and
// a tool-bar skin draws its strips in this order.
enum TButtonImage : int {
    biNews, biNewJob, biOptions, biProjects, biHttp, biFtp, biNntp, biMisc, biAll,
    biHistoryToday, biHistoryWeek, biHistoryMonth, biHistoryAll, biCategory,
    biHelp, biSupport, biAbout, biStart, biPause, biDelete, biBrowse,
    biGrids, biBar, biSounds, biMonitor, biDropTarget, biSpeed, biDetails,
    biOpenProject, biSaveAll, biImport, biExport, biQuickDown, biPaste, biResume,
    biScheduler, biStatistics, biFilter, biPopup, biProperties, biWebsite, biContact,
    biUpdate, biAssistant, biExit, biClear, biMinimize, biRestore, biMail,
    ButtonImageCount
};

// The property an action or menu item carries its picture index in.
inline constexpr char ImageProperty[] = "ImageIndex";

// Indexes of StateImages, the icons of a download's state in the lists.
enum TStateImage : int {
    siRunning, siFailed, siPaused, siWaiting, siDone, siRunningNotResumable,
    StateImageCount
};
