/*
 * Supplies the traits table the generic explorer plug-in reads for the FTP explorer. It covers the
 * menu entry, settings and language files, skin images with their resource paths, default texts,
 * and the resource initialiser.
 */
#include "pluginftpexp.h"

#include <QtGlobal>

// Outside every namespace: the resource initialiser is a global function.
static void initFileRoverResources()
{
    // Q_INIT_RESOURCE names the resource collection built in as FileRover, which the
    // ":/FileRover/..." paths in the table rely on.
    Q_INIT_RESOURCE(FileRover);
}

namespace FileRover {

namespace {

// Default texts by key. "BadName" and "Failed" carry one "%s" that formatText fills in, as
// ListValue does with a printable name.
const TTextDefault Texts[] = {
    {"Done", "Done"},
    {"NewCat", "New Category"},
    {"NewUrl", "New URL"},
    {"NoItem", "No item found"},
    {"BadName", "Name refused: %s"},
    {"LongUrl", "The address is too long"},
    {"Failed", "Failed: %s"},
    {"Stopped", "Stopped"},
};

} // namespace

// TextCount is taken from the array itself, so adding a text needs no separate count change.
const TExplorerTraits TFtpExpTraits::Table = {
    .ImageIndex = 49,
    .ShortCut = "Ctrl+T",
    .Name = "FtpExplorer",
    .Caption = "FTP Explorer...",
    .Hint = "Search for files on an FTP Server",
    .Title = "FTP Explorer 1.0",
    .SettingsFile = "Options_FtpEx.xml",
    .SettingsRoot = "FtpExplorer",
    .LanguageSuffix = "_ftpex.xml",
    .LogPrefix = "FTPEX: ",
    .ToolsSkin = "PlugFtpEx.bmp",
    .ToolsResource = ":/FileRover/ICONS16",
    .GoSkin = "GoButton.bmp",
    .GoResource = ":/FileRover/GO",
    .FoldersSkin = "PlugFtpExFolders.bmp",
    .FoldersResource = ":/FileRover/FOLDERS",
    .Texts = Texts,
    .TextCount = int(std::size(Texts)),
    .InitResources = initFileRoverResources,
};

} // namespace FileRover
