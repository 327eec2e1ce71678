/*
 * Provides the news library's default texts, its trait table for the generic explorer plug-in, the
 * spool folder lookup and the NewsText lookup the other files use. Table bundles Texts, their
 * count and the resource initialiser with the menu and settings names. GetSpoolFolder and NewsText
 * both depend on an existing plug-in object.
 */
#include "pluginnntpexp.h"

#include "base/utils.h"
#include "contract/pluginlibrary.h"
#include "contract/sivanocore.h"

#include <QDir>
#include <QtGlobal>

// Outside every namespace: the resource initialiser is a global function.
static void initNewsRoverResources()
{
    // Registers the NewsRover resource, whose ":/NewsRover/" paths Table names for the tool and go
    // images.
    Q_INIT_RESOURCE(NewsRover);
}

namespace NewsRover {

namespace {

// Each key is what callers pass to NewsText, for example "Stopped" from the select dialog; %d and
// %s are filled in by the callers.
const TTextDefault Texts[] = {
    {"Loading", "Loading message %d%%"},
    {"SearchGroups", "Searching for newsgroup"},
    {"SearchRefine", "Limit of 1000 groups reached, please refine your search."},
    {"GroupDownloaded", "Downloaded %d groups, now use the search to select a group."},
    {"NewDownGroup", "You should first download the list of newsgroups available for this server.\n"
                     "Do you want to do it now?"},
    {"FailedMsg", "Failed to download this message"},
    {"ChooseDir", "Choose directory"},
    {"ProgLoad", "Loading Messages Spool"},
    {"ProgSave", "Saving Messages Spool"},
    {"NewErrorList", "Unable to download the list."},
    {"HeadersTitle", "Headers to download"},
    {"HeadersPrompt", "How much headers would you like to download?"},
    {"OpenFile", "Do you want to open %s?"},
    {"NoOpen", "%s is a program or a script: it is not opened."},
    {"Done", "Done"},
    {"Stopped", "Stopped"},
    {"Connecting", "Connecting to the server..."},
    {"HeadersFailed", "The headers could not be downloaded: %s"},
    {"SaveFailed", "%s could not be saved: %s"},
    {"FolderNotWritable", "Nothing is downloaded: the folder %s cannot be written. Choose another folder."},
    {"ListRunning", "Downloading the list of groups..."},
};

} // namespace

// TextCount comes from std::size(Texts), so adding an entry to Texts updates it automatically.
const TExplorerTraits TNntpExpTraits::Table = {
    .ImageIndex = 51,
    .ShortCut = "Ctrl+G",
    .Name = "NntpExplorer",
    .Caption = "NNTP Explorer...",
    .Hint = "Search for files in a newsgroup",
    .Title = "NNTP Explorer 1.1",
    .SettingsFile = "Options_NntpEx.xml",
    .SettingsRoot = "NntpExplorer",
    .LanguageSuffix = "_nntpex.xml",
    .LogPrefix = "NNTPEX: ",
    .ToolsSkin = "PlugNntpEx.bmp",
    .ToolsResource = ":/NewsRover/ICONS16",
    .GoSkin = "GoButton.bmp",
    .GoResource = ":/NewsRover/GO",
    .Texts = Texts,
    .TextCount = int(std::size(Texts)),
    .InitResources = initNewsRoverResources,
};

QString TPluginNntpExp::GetSpoolFolder()
{
    const QString folder = PluginLibrary::GetProgramFolder();
    // For a program folder P the fallback is "P/Spool/", with the final slash.
    const QString fallback = QDir(folder).filePath(QStringLiteral("Spool")) + QLatin1Char('/');
    // The host option NntpSpool overrides the fallback; TSUtils::GetSpoolDir gets the chosen path
    // together with the program folder.
    const QString configured = Core->GetOption(TShortText("NntpSpool"), fallback).toString();
    return TSUtils::GetSpoolDir(configured, folder);
}

QString NewsText(const QString &key)
{
    const TExplorerPlugin *plugin = TExplorerPlugin::Instance();
    // Without a plug-in, NewsText("Done") returns "Done".
    return plugin ? plugin->Text(key) : key;
}

} // namespace NewsRover
