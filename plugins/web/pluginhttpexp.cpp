/*
 * Fills the traits table that the explorer plug-in template is given for the web explorer: its
 * menu entry, shortcut, window title, settings and language files, log prefix, skin files with
 * resource paths, and default texts.
 */
#include "pluginhttpexp.h"

#include <QtGlobal>

// Outside every namespace: the resource initialiser is a global function.
static void initWebRoverResources()
{
    Q_INIT_RESOURCE(WebRover);
}

namespace WebRover {

namespace {

// Each pair is a key and its English default; "%s" marks where a value goes, so "Progress" takes
// two values and "Failed" takes one.
const TTextDefault Texts[] = {
    {"Done", "Done"},
    {"Unknown", "Unknown"},
    {"Progress", "%s of %s"},
    {"NewCat", "New Category"},
    {"NewUrl", "New URL"},
    {"NoItem", "No item found"},
    {"LongUrl", "The address is too long"},
    {"Failed", "Failed: %s"},
    {"Stopped", "Stopped"},
};

} // namespace

// InitResources points at the global function above, so the table can register the WebRover
// resources from inside this namespace.
const TExplorerTraits THttpExpTraits::Table = {
    .ImageIndex = 50,
    .ShortCut = "Ctrl+H",
    .Name = "HttpExplorer",
    .Caption = "HTTP Explorer...",
    .Hint = "Search for files on an HTTP Server",
    .Title = "HTTP Explorer 1.1",
    .SettingsFile = "Options_HttpEx.xml",
    .SettingsRoot = "HttpExplorer",
    .LanguageSuffix = "_httpex.xml",
    .LogPrefix = "HTTPEX: ",
    .ToolsSkin = "PlugHttpEx.bmp",
    .ToolsResource = ":/WebRover/ICONS16",
    .GoSkin = "GoButton.bmp",
    .GoResource = ":/WebRover/GO",
    .FoldersSkin = "PlugHttpExFolders.bmp",
    .FoldersResource = ":/WebRover/FOLDERS",
    .Texts = Texts,
    .TextCount = int(std::size(Texts)),
    .InitResources = initWebRoverResources,
};

} // namespace WebRover
