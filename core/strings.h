/*
 * Declares the program's translatable texts as global QStrings generated from one macro list,
 * together with fixed, untranslated constants: product names, build-time endpoints, character sets
 * and extension lists. The list is expanded once here to declare the variables and twice in
 * strings.cpp, to define them with their English texts and to register them under their keys, so a
 * new text needs only a new entry. Texts with named placeholders such as "%url%" are filled with
 * fillPlaceholder; texts with "%s" and "%d" are filled with formatText, which takes the arguments
 * in order.
 */
#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

// RegisterStrings only takes a reference, so a forward declaration is enough and the collection's
// header stays out of every file that includes this one.
class TranslatorStrings;

// Every text the program shows, logs or writes outside its forms. Each
// variable starts with its English text and changes only when a language
// file is applied (TranslatorStrings). The key is the name the language
// files use; two keys are bound to two variables each (the second one ends
// in "2"), because the same message name was reused for two meanings.
//
// S(variable, English text): key and variable share the name.
// SK(variable, key, English text): a second variable for an existing key.
// "\r" and "\n" in the texts are real carriage returns and line feeds.
#define SIVANO_TRANSLATABLE_STRINGS(S, SK) \
    S(CopyOf, "Copy (%d) of %s") \
    S(Rejected, ".incomplete") \
    S(DownAdded, "Download Added") \
    S(DownComplete, "Download Complete") \
    S(DownFailed, "Download Failed") \
    S(PopupKilled, "Popup Killed") \
    S(ProjComplete, "Project Complete") \
    S(NewChoose, "1. Choose type of job") \
    S(NewUrl, "2. Enter URL and options") \
    S(NewFinish, "&Finish") \
    S(NewNext, "&Next") \
    S(NewSite, "2. Enter URL to start with") \
    S(NewSite2, "3. Enter mask and what you want to retrieve") \
    S(NewSite3, "4. Enter project name, destination, ...") \
    S(NewSite4, "5. Specify the limits of the project") \
    S(NewSite5, "6. Choose extensions you want to download") \
    S(NewSite6, "7. Choose extensions you want to ignore") \
    S(NewErrorUrl, "Please specify a valid URL") \
    S(NewErrorCopy, "Please choose at least local copy, extracting emails or extracting links") \
    S(NewErrorPrj, "Please specify a name for this project") \
    S(NewErrorDir, "Please specify a directory to save the files of this project") \
    S(NewFtp, "2. Enter URL to start with") \
    S(NewFtp2, "3. Enter project name, destination, ...") \
    S(NewFtp3, "4. Specify the limits of the project") \
    S(NewFtp4, "5. Choose extensions you want to download") \
    S(NewFtp5, "6. Choose extensions you want to ignore") \
    S(NewErrorList, "Please choose at least local copy or list files") \
    S(NewNntp, "2. Choose groups you want to explore") \
    S(NewNntp2, "3. Enter project name, destination, ...") \
    S(NewNntp3, "4. Specify the limits of the project") \
    S(NewNoServer, "You must choose a server. If there isn't any, you must define one in the Options.") \
    S(NewNoGroup, "You must at least choose one group you want to download from.") \
    S(NewDownGroup, "You should first download the list of newsgroups available for this server.\n\rDo you want to do it now?") \
    S(NewErrorBinaries, "Please choose at least Extract Binaries, Collect Emails or Extract Links") \
    S(NewNoPlugin, "No protocol plug-in can download %s") \
    SK(NewErrorList2, NewErrorList, "Unable to download the list.") \
    S(StatusSpeed, "Speed: %s") \
    S(StatusSize, "Total: %s") \
    S(StatusFiles, "Files: %d") \
    S(HintStart, "Adding %url%") \
    S(HintEnd, "Finished %url%") \
    S(HintRestart, "Retrying (%count%) %url%") \
    S(HintDownloading, "Downloading %url%") \
    S(HintGetSize, "Getting size for %url%") \
    S(HintAdded, "Capturing URL") \
    S(HintCaptured, "The link %url% has been captured.") \
    S(HintTray, "\r\nDownloads: %downloads%\r\nSpeed: %speed%") \
    S(HintTray2, "\r\nDownload: %downloads%\r\nSpeed: %speed%") \
    S(HintWaiting, "Waiting %count% seconds before retrying %url% (Retry %retry%)") \
    S(HintDownload, "Name: %name%\r\nURL: %url%\r\nFile: %file%\r\nSize: %size%\r\nDownloaded: %done%\r\nSpeed: %speed%") \
    S(HintProject, "Name: %name%\r\nDownloaded: %size%\r\nTotal Files: %files%\r\nFiles Downloaded: %filesdone%\r\nSpeed: %speed%") \
    S(HintProjectEmail, "\r\nEmails Captured: %emails%") \
    S(HintProjectLinks, "\r\nLinks Captured: %links%") \
    S(HintFailed, "Failed %url%") \
    S(HintFirstTitle, "First Launch") \
    S(HintFirstText, "This is your first launch of Sivano. To open it, double click on this icon") \
    S(HintEnded, "Sivano has finished downloading %url%") \
    S(HintEndedTitle, "Download Terminated") \
    SK(HintFailed2, HintFailed, "Sivano has failed downloading %url%") \
    S(HintFailedTitle, "Download Failed") \
    S(HintPrjEnded, "Project %name% terminated") \
    S(HintPrjEndedTitle, "Project Terminated") \
    S(HintPopup, "Popup %name% killed") \
    S(HintPopupTitle, "Popup Killed") \
    S(HintSpam, "Spam from %name% removed") \
    S(HintSpamTitle, "Spam Removed") \
    S(HintDownHtml, "The file %name% seems to be an HTML file, this is probably a redirection to the correct file.\r\ndo you want to parse this file to try to find the correct link?") \
    S(HintDrop, "Speed: %s\r\nMaximum: %s\r\nAverage: %s\r\nDownloads: %d") \
    S(ProgressMHTML, "Creating MHTML file") \
    S(PrjFinishTitle, "Project terminated") \
    S(PrjFinishText, "The project %name% has been completly processed") \
    S(PrjFailedText, "The project %name% has ended, but %count% of its downloads failed: %reason%") \
    S(PrjEndFailed, "Your project has ended, but %count% of its downloads failed; each address is listed below with the reason. You can still choose what you want to do with what was fetched.") \
    S(PrjFilesFailed, "%count% failed") \
    S(PrjFailedAddress, "Address") \
    S(PrjFailedReason, "Reason") \
    S(PrjFailedNoReason, "No reason given") \
    S(MenuNoRecent, "There is no item") \
    S(StatusSelect, "You must at least select an item in the list.") \
    S(SaveMHTML, "Export to MHTML") \
    S(SaveCHM, "Export to HTML Help") \
    S(SaveLinks, "Export Links") \
    S(SaveEmails, "Export Emails") \
    S(SaveOpenResult, "Do you want to open the exported file?") \
    S(SaveOpenTitle, "Exporting file") \
    S(SaveExportList, "Export File List") \
    S(PopupAll, "Download &all with Sivano") \
    S(PopupDownBy, "Download with &Sivano") \
    S(PopupBanner, "&Filter this image with Sivano") \
    S(AddUpdate, "Check for Update") \
    S(AddAgain, "Download Again") \
    S(AddBrowser, "Open in Browser") \
    S(AddCancel, "Do nothing") \
    S(AddPriority, "Increase Download Priority") \
    S(AddText, "You have clicked on %url%.\rThis URL has already been downloaded. \rWhat do you want to do?") \
    S(AddTitle, "Download again?") \
    S(AddActive, "You have clicked on %url%.\rThis URL is still in the queue and hasn't been downloaded yet. \rWhat do you want to do?") \
    S(AddBanUrl, "Add an URL for popup") \
    S(AddBanUrlText, "Enter an URL to recognize as popup (use * as wildcards)") \
    S(AddPopTitle, "Add a title for a popup") \
    S(AddPopTitleText, "Enter a title to recognize as popup (use * as wildcards)") \
    S(AddProxy, "proxy.example.com") \
    S(AddNntp, "news.example.com") \
    S(AddPop, "pop.example.com") \
    S(LogWarning, "This option will slow Sivano down, and create a huge log, are you sure?") \
    S(SearchNone, "No Item Found") \
    S(SearchOne, "Found One Item") \
    S(SearchMore, "Found %d Items") \
    S(SearchAll, "All") \
    S(CatNameTitle, "Name") \
    S(CatNameText, "Enter a Category Name") \
    S(StatDownloaded, "You have downloaded %s") \
    S(StatPopup, "You escaped %d popups") \
    S(StatAds, "You have not seen %d banners") \
    S(StatSpams, "You have not received %d spams") \
    S(LogDownload, "DOWNLOAD: Downloading ") \
    S(LogDownAdd, "DOWNLOAD: Adding ") \
    S(LogDownEnd, "DOWNLOAD: Finished ") \
    S(LogDownFailed, "DOWNLOAD: Failed ") \
    S(LogStart, "Application Launched") \
    S(LogStop, "Application Closed") \
    S(LogSpamRemoved, "SPAM: Removed mail from") \
    S(LogDirFailed, "ERROR: Having some problems on ") \
    S(LogPopupKilled, "POPUP: Killed ") \
    S(PropGeneral, "General") \
    S(PropOptions, "Options") \
    S(PropFilters, "Filters") \
    S(PropDownloaded, "Downloaded") \
    S(PropQueue, "Queue") \
    S(PropEmails, "Emails") \
    S(PropLinks, "Links") \
    S(PropLimitItems, "Maximum items count reached, please refine your search.") \
    S(PropLimitNoItem, "No item found") \
    S(ConfDelete, "Do you really want to DELETE the selected item(s)?") \
    S(ConfAdd, "You are going to add %d downloads, do you really want to download so much files?") \
    S(ConfHistory, "Do you really want to CLEAR the history?") \
    S(ConfProperties, "You are going to show the properties of %d items. Are you sure?") \
    S(HttpValOn, "On") \
    S(HttpValOff, "Off") \
    S(AddCheckTitle, "Check Items") \
    S(AddCheckText, "Check items containing the following text") \
    S(AddProgress, "Adding URLs...") \
    S(SearchGroups, "Searching for newsgroup") \
    S(GroupDownloaded, "Downloaded %d groups, now use the search to select a group.") \
    S(ConfReboot, "Rebooting in %d second(s)") \
    S(ConfRebootText, "You or someone else has requested to reboot your machine via the remote administration. Your computer is going to reboot in a few seconds unless you click on \"No\".") \
    S(ConfHibernate, "Hibernating in %d second(s)") \
    S(ConfHibernateText, "You or someone else has requested to hibernate your machine via the remote administration. Your computer is going to hibernate in a few seconds unless you click on \"No\".") \
    S(ConfShutdown, "Shutting down in %d second(s)") \
    S(ConfShutdownText, "You or someone else has requested to shut down your machine via the remote administration. Your computer is going to shut down in a few seconds unless you click on \"No\".") \
    S(ExtTexts, "Texts") \
    S(ExtExecs, "Executables") \
    S(ExtArchives, "Archives") \
    S(ExtMultimedia, "Multimedia") \
    S(ExtImages, "Images") \
    S(ExtMovies, "Movies") \
    S(ExtScripts, "Scripts") \
    S(QuickTitle, "Quick Download") \
    S(QuickText, "Enter URL to download") \
    S(HtmlDowns, "Sivano Downloads") \
    S(HtmlEmails, "Captured Emails") \
    S(HtmlLinks, "Captured Links") \
    S(HtmlEmpty, "No item found") \
    S(True, "True") \
    S(False, "False") \
    S(ProcessUrls, "Processing URL's") \
    S(PeriodMonth, "This Month") \
    S(PeriodLastMonth, "Last Month") \
    S(PeriodYear, "This Year") \
    S(PeriodLastYear, "Last Year") \
    S(StatDownMonth, "Mb/Day downloaded this month") \
    S(StatDownLMonth, "Mb/Day downloaded previous month") \
    S(StatDownYear, "Mb/Day downloaded this year") \
    S(StatDownLYear, "Mb/Day downloaded previous year") \
    S(StatPopMonth, "Popups avoided this month") \
    S(StatPopLMonth, "Popups avoided previous month") \
    S(StatPopYear, "Popups avoided this year") \
    S(StatPopLYear, "Popups avoided previous year") \
    S(StatAdsMonth, "Advertisements filtered this month") \
    S(StatAdsLMonth, "Advertisements filtered previous month") \
    S(StatAdsYear, "Advertisements filtered this year") \
    S(StatAdsLYear, "Advertisements filtered previous year") \
    S(StatSpamMonth, "Spams filtered this month") \
    S(StatSpamLMonth, "Spams filtered previous month") \
    S(StatSpamYear, "Spams filtered this year") \
    S(StatSpamLYear, "Spams filtered previous year") \
    S(SearchRefine, "Limit of 1000 groups reached, please refine your search.") \
    S(AddMirrors, "Mirrors") \
    S(AddOptions, "Options") \
    S(MirrorSearching, "Asking the mirror service...") \
    S(MirrorUnreached, "No mirror service could be reached: %s") \
    S(MirrorNone, "The mirror service knows no other copy of this file.") \
    S(MirrorFound, "Mirrors found: %d") \
    S(UpdateNoNew, "You are already using the latest version of Sivano.") \
    S(UpdateConfirm, "A new version of Sivano is available for download, do you want to download it now?") \
    S(NewTask, "New Task") \
    S(NotResuming, "The file does not appear to be resumable. \r\n\r\nThis tool is designed to detect empty parts in a file partially downloaded with Sivano\r\nor another download manager and this doesn't appear to be the case. ") \
    S(ResumeNotOpened, "The file could not be opened: %s") \
    S(ResumeNotRead, "The file could not be read to its end: %s") \
    S(BoxImport, "Import") \
    S(BoxExport, "Export") \
    S(BoxSaveAs, "Save As") \
    S(BoxOpenProject, "Open Project") \
    S(TypeSupported, "All Supported Types") \
    S(TypeXml, "Xml File") \
    S(TypeGetRight, "GetRight File") \
    S(TypeList, "List File") \
    S(TypeHtml, "Html File") \
    S(TypeCsv, "Csv File") \
    S(TypeProject, "Project File") \
    S(ImportNotFile, "Cannot import %s: it is not a file.") \
    S(ImportTooLarge, "Cannot import %s: the file is larger than %d MB.") \
    S(ImportFailed, "Cannot import %s: %s") \
    S(ImportCut, "Only the first %d entries or %d lines of %s were imported.") \
    S(ExportNoPage, "The page template for downloads is missing.") \
    S(ExportFailed, "Cannot export to %s: %s") \
    S(TypeAll, "All Files") \
    S(TypeWav, "Wav Files") \
    S(ListImport, "&Import...") \
    S(ListExport, "&Export...") \
    S(ReadFailed, "Cannot read %s: %s") \
    S(WriteFailed, "Cannot write %s: %s") \
    S(NotAProgram, "%s is not a program.") \
    S(ErrorSpace, "Low disk space on your download disk, please clean up your disk") \
    S(ErrorFolder, "The folder %s cannot be created or written to") \
    S(ErrorProject, "Unable to load project %s: %s") \
    S(PriorUndef, "Undefined") \
    S(PriorIdle, "Idle") \
    S(PriorBelow, "Below Normal") \
    S(PriorNormal, "Normal") \
    S(PriorAbove, "Above Normal") \
    S(PriorTopMost, "Top Most") \
    S(PatternTooWide, "A rule made only of * would match everything. Please keep at least one other character.") \
    S(OpenFolderFailed, "The folder %path% could not be opened.") \
    S(HotKeyNeedsModifier, "The hot key of \"%s\" needs Ctrl or Alt, or must be a function key (F1 to F24): a plain key would be taken from every program you type in.") \
    S(HotKeyTwice, "%s is already the hot key of \"%s\". Please choose another key.") \
    S(ProjectNoFileName, "The project has no file name") \
    S(HotKeyTaken, "%s is already used as a hot key by another program. Please choose another key.") \
    S(UpdateFailed, "Sivano could not get an answer from the update service. Please check your connection and try again later.") \
    S(OpenFileMissing, "%path% is not there any more.") \
    S(OpenFileRefused, "%path% is a program or a script: Sivano does not start it.") \
    S(OpenFileFailed, "No program could open %path%.") \
    S(ErrorLanguage, "The language %s could not be read; the program stays in the language it was.\r\n\r\n%s") \
    S(HandOverLongAddress, "the address is longer than %d bytes and was not handed over.") \
    S(HandOverLongFile, "the file name is longer than %d bytes and was not handed over.") \
    S(HandOverNoFile, "%s is not a file; nothing was handed over.") \
    S(HandOverBusy, "other hand-overs kept the running copy busy too long; nothing was handed over.") \
    S(HandOverNoAnswer, "the running copy did not answer within %d seconds; nothing was handed over.") \
    S(HandOverNoBlock, "the running copy could not be reached (%s); nothing was handed over.") \
    S(HandOverAddressNotTaken, "the running copy did not take the address.") \
    S(HandOverFileNotTaken, "the running copy did not open %s.") \
    S(OpenFileNoPlugin, "Sivano cannot open %path%: it is not a project file (.spf) and no plug-in takes files of this kind.") \
    S(OpenFileKind, "Sivano does not open files of this kind itself: %path%\r\n\r\nDo you want to open the folder that holds it?") \
    S(ProjectNotAProject, "the file is not a project file") \
    S(ProjectNoType, "the file names no project type") \
    S(ProjectUnknownType, "the project type \"%s\" is unknown") \
    S(ProjectIncomplete, "a required part of the project is missing or unreadable") \
    S(ErrorProjectsStart, "These projects could not be opened; their files are left as they are:\r\n\r\n%s") \
    S(ErrorStartLanguage, "The language %s chosen earlier could not be used; the program shows its texts in English.\r\n\r\n%s") \
    S(LanguageNoFile, "the language file %s is missing") \
    S(HintFailedReason, "Sivano has failed downloading %url%: %reason%") \
    S(NoProtocolPlugins, "No protocol plug-in was found in %s: Sivano cannot download anything until the program's plug-ins are there.") \
    S(PropFailed, "Failed") \
    S(PropFailedText, "Downloads of this project that failed: %count%. Each address is listed below with the reason.") \
    S(OptionsBroken, "The settings file %s could not be read (%s). It was kept as %s; the program starts with default settings.") \
    S(OptionsBrokenNotKept, "The settings file %s could not be read (%s). It could not be kept aside; the program starts with default settings, which replace it when they are saved.") \
    S(OptionsNotSettings, "the document is not a settings document")

namespace Strings {

// Declares each list entry as an extern QString and drops the English text, which only the
// definition uses. The variables are not const: applying a language overwrites them in place, so a
// copy taken earlier keeps the old wording. Code that must follow the language reads the variable,
// or a pointer to it, at the moment it shows the text.
#define SIVANO_DECLARE_STRING(var, text) extern QString var;
// The second form declares its own variable; its key matters only at registration, so two
// variables can share one language-file key yet start with different English texts.
#define SIVANO_DECLARE_SECOND_STRING(var, key, text) extern QString var;
// The final entry has no trailing backslash, so adding an entry after it needs a backslash added
// to the entry before. Example: HintRestart filled with "%count%" = "3" and "%url%" = "a.zip"
// reads "Retrying (3) a.zip"; ImportCut instead takes its two numbers and then the file name, in
// that order, through formatText.
SIVANO_TRANSLATABLE_STRINGS(SIVANO_DECLARE_STRING, SIVANO_DECLARE_SECOND_STRING)
#undef SIVANO_DECLARE_STRING
#undef SIVANO_DECLARE_SECOND_STRING

// Adds every text variable to the collection as (key, variable), in the
// order of the list above. Called once, before any language is applied.
void RegisterStrings(TranslatorStrings &strings);

// Replaces every occurrence of placeholder ("%url%", "%name%", ...) in
// text by value, ignoring letter case. The value is inserted as it is and
// never searched again.
QString fillPlaceholder(const QString &text, QStringView placeholder, const QString &value);
// The same for text that becomes HTML: the value is HTML-escaped first.
QString fillHtmlPlaceholder(const QString &text, QStringView placeholder, const QString &value);

// Fills the format codes of a text that uses them ("Copy (%d) of %s"):
// each "%s" or "%d" takes the next argument, "%%" gives "%". A code
// without an argument is left as it stands. Texts come from language files,
// so they must never reach a printf-style format.
QString formatText(const QString &text, const QStringList &arguments);

// Constants that are never translated.

// The product name as the instance lock and the browser menu search use it.
inline constexpr QLatin1StringView InstanceName("Sivano");
// Both names are QLatin1StringView constants, so they never pass through a language file and are
// converted to QString only where they are used.
inline constexpr QLatin1StringView BrowserMenuName("Sivano");
// The doubled backslashes are C++ escapes: the stored path has single backslashes between its
// three parts.
inline constexpr QLatin1StringView RegistryKey("Software\\Volmund\\Sivano");

// Endpoints of the maker, chosen when the program is built.
extern const QLatin1StringView UpdateUrl;
// Defined in strings.cpp from macros of makeraddresses.h, so their values are fixed when the
// program is built; as Latin-1 views they must hold only Latin-1 text.
extern const QLatin1StringView SupportUrl;
extern const QLatin1StringView NewsUrl;
// The program's web page and the address support mail goes to.
extern const QLatin1StringView SiteUrl;
// Like the endpoints, these are fixed when the program is built and are never translated.
extern const QLatin1StringView SupportEmail;

inline constexpr QLatin1StringView IllegalFileName("IllegalName.dat");

// The start page of a grabbed site; fill "%url%" with fillHtmlPlaceholder.
inline constexpr QLatin1StringView RedirectPage(
    "<HTML><HEAD><META HTTP-EQUIV=\"REFRESH\" CONTENT=\"0; URL=%url%\"></HEAD>"
    "<BODY>Redirected to <A HREF=\"%url%\">%url%</A> if you are not redirected in a few "
    "seconds, click on the link.</BODY></HTML>");

// Characters allowed in addresses and in file names, in Latin-1 (the
// scanners compare raw bytes against them).
inline constexpr QLatin1StringView UrlCharacters(
    "abcdefghijkjlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./-+:?=\\"
    "\xE7\xE0\xE8\xE9%~,% ");
// AddressCharacters is the same view as UrlCharacters, so both sets change together. The \x
// escapes in these sets are single Latin-1 bytes, one character each, not UTF-8 sequences, which
// is what lets a byte-wise scan compare against them.
inline constexpr QLatin1StringView AddressCharacters = UrlCharacters;
// Unlike UrlCharacters, this set has no "/", ":", "?", "=", "%" or ",", but adds "(", ")" and "_";
// the backslash is in both sets. A digit or a letter a to f placed straight after a \x escape
// would be read as part of that escape, so such a character must start a new literal piece.
inline constexpr QLatin1StringView FileNameCharacters(
    "abcdefghijkjlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.\\"
    "\xE7\xE8\xE9\xF9\xEA\xE2\xFB\xEE\xF4()-_+"
    "\xF6\xEB\xE4\xEB\xFA\xED\xF3\xE1\xE0\xEC\xF9\xF2\xF1\xF5~ ");

// Extension lists of the link handling and the web crawl.
inline constexpr QLatin1StringView PageExtensions(
    ".php,.php3,.phtml,.cgi,.php4,.cfm,.asp,.jsp,.pl,.shtml,.jhtml,.php2,.xhtml,.vbs,"
    ".fhtml,.htm,.html,.xml,.xsl");
// .swf also appears in ImageExtensions and in the wizard's Multimedia group, so a file with it
// falls under more than one list.
inline constexpr QLatin1StringView SwfExtensions(".swf");
inline constexpr QLatin1StringView ScriptExtensions(".js,.vbs");
inline constexpr QLatin1StringView StyleExtensions(".css");
// This list holds .swf and .js as well as picture formats, so those files count for this list too.
inline constexpr QLatin1StringView ImageExtensions(
    ".gif,.jpg,.png,.swf,.bmp,.tif,.jpeg,.mng,.js,.ico,.pcx,.art");

// Upper-case extension lists of the searches.
inline constexpr QLatin1StringView SearchMovieExtensions(".MOV,.ASF,.MPEG,.MPG,.AVI,.RM,.RAM,.VIV,.WMV");
// Comma-separated upper-case entries with leading dots and no spaces, so splitting on commas
// yields ready extensions such as ".MP3". .ASF, .MPG, .RAM, .RM and .MOV are in both the sound
// list and the movie list.
inline constexpr QLatin1StringView SearchSoundExtensions(
    ".MP3,.MP2,.AU,.SND,.MID,.WAV,.ASF,.WMA,.MPG,.ASX,.RAM,.RM,.MOV");
// .MNG and .PCX also appear, in lower case, in ImageExtensions.
inline constexpr QLatin1StringView SearchImageExtensions(
    ".JPG,.GIF,.JPEG,.PNG,.ICO,.BMP,.WMF,.PCX,.TIF,.PCD,.PSD,.PSP,.MNG,.PCX");

// The predefined extension groups of the new-job wizard, in the wizard's
// order. name points at the translatable group name, so it always reads in
// the current language.
struct ExtensionGroup
{
    // The target is a global that lives for the whole run, so the pointer never dangles;
    // dereference it when the caption is shown, not when the list is built.
    const QString *name;
    // Comma-separated extensions with leading dots, as in ".exe,.com"; the view refers to a string
    // literal, so it stays valid after the list is returned.
    QLatin1StringView extensions;
};
// Builds a fresh list of seven groups on each call. Here Movies comes before Images, unlike the
// order of the text list. Example: the second entry points at ExtExecs, which reads "Executables"
// in English, with the extensions ".exe,.com".
QList<ExtensionGroup> extensionGroups();

} // namespace Strings
