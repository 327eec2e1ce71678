#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QIODevice;

// Utility functions shared by the program and the plug-in libraries: a
// toolbox of stateless helpers, called without creating any object.
namespace TSUtils {

// --- Addresses ---------------------------------------------------------------

// The absolute address of Link found on the page Base.
QString UrlReconstruct(const QString &base, const QString &link);
// The file name part of an address, "index.htm" when it names none. The
// result comes from outside: pass it through safePathComponent() before it
// becomes part of a path.
QString UrlExtractFileName(const QString &url);
// The host part of an address; a port or a login part stays in it.
QString UrlExtractHost(const QString &url);
// The address without its login part ("user:password@"), for a Referer or
// a log line; an address without one comes back unchanged.
QString urlWithoutLogin(const QString &url);
// The address with its user name but without its password, for exports.
QString urlWithoutPassword(const QString &url);

// --- Names from outside as paths ---------------------------------------------

// Turns a name from outside (address, subject, listing, attachment) into one
// safe path component: separators, NUL and control characters become "_",
// "." and ".." and empty names are refused with an empty result, and the name
// is cut to what one file system entry can hold.
QString safePathComponent(const QString &name);
// The path of the name under folder, or an empty text when the name is
// refused or the joined path, symbolic links resolved, would leave folder.
QString safeChildPath(const QString &folder, const QString &name);
// The path of names under folder, each a folder below the one before and
// the last a file, each made one safe component; an empty text when one is
// refused or the path, symbolic links resolved, would leave folder. The same
// as safeChildPath step by step, but folder is resolved only once.
QString safeDescendantPath(const QString &folder, const QStringList &names);
// The same below a folder whose links are already resolved
// (FileSafety::resolvedFolder), for callers that keep that answer.
QString safeDescendantPathResolved(const QString &resolvedFolder, const QStringList &names);
// The safe child path of name under folder, or when taken() says that one
// is in use, of "name (N).ext" for the first N from first on that is free;
// empty when none is.
QString FreeChildPath(const QString &folder, const QString &name, int first,
                      const std::function<bool(const QString &)> &taken);

// --- Scrambler ---------------------------------------------------------------

// Reversible scrambler of stored passwords. Every clear byte becomes two
// characters; stored settings and the plug-ins' check of the host's identity
// answer rely on this exact format, so it must never change.
QByteArray Scramble(const QByteArray &text);
QByteArray Unscramble(const QByteArray &text);
// Text forms: the clear text travels as UTF-8 bytes.
QString Scramble(const QString &text);
QString Unscramble(const QString &text);

// --- News --------------------------------------------------------------------

// The largest group name a group-list record can hold.
constexpr int MaxGroupNameLength = 65535;

// Reads one record of a news server's group-list file: post count (signed
// 32 bits), name length (unsigned 16 bits, at least 1), name; little-endian.
// False when the record cannot be read whole; the caller loops until then.
bool ReadStreamString(QIODevice &stream, QString &name, qint32 &posts);
// The same for any record with the fields Name and Posts (TNewsGroup).
template<typename Group>
bool ReadStreamString(QIODevice &stream, Group &group)
{
    return ReadStreamString(stream, group.Name, group.Posts);
}

// Finds a multi-part marker such as "(03/15)" or "[2/7]" in a news subject:
// sets part and count (0 and 0 when there is none) and removes the marker.
void ParseMultipartSubject(QString &subject, qint32 &part, qint32 &count);
// The news spool folder: the setting's value (the caller asks for the option
// "NntpSpool"), or programFolder + "Spool/" when it is empty. The folder is
// created when missing; a failure to create it is ignored.
QString GetSpoolDir(const QString &configured, const QString &programFolder);

// --- Text ------------------------------------------------------------------

// The text without blanks and control characters (up to U+0020) at both
// ends, as lines and names from outside are compared.
QString TrimControls(const QString &text);

// --- Matching ----------------------------------------------------------------

// "*" wildcard match ignoring letter case.
bool MatchWildcard(const QString &pattern, const QString &text);
// Whether a wildcard pattern holds a character other than "*" and blanks.
// A rule without one would match nearly every title or address.
bool HasLiteral(const QString &pattern);
// Mask match ignoring letter case: "?" takes one character, "[x-y]" one
// character from x to y; there is no "*".
bool MatchMask(const QString &text, const QString &mask);

// --- Captions ----------------------------------------------------------------

// Duration text such as "05s", "01m01s", "1h01m01s" or "1d 1h01m01s";
// negative durations count as 0.
QString FormatLength(qint32 seconds);
// The first maxLength characters followed by "..." when the text is longer.
QString Ellipsis(const QString &text, qint32 maxLength);
// Caption of a priority 0..5, empty for other values: the texts set with
// SetPriorityNames, in the program's language, or else the English ones.
QString GetPriorityName(int priority);
// Where GetPriorityName reads its six captions from: the program's
// translatable texts, which a language file changes in place. Each pointer
// must stay valid for the life of the program.
void SetPriorityNames(const std::array<const QString *, 6> &names);

// --- Files and folders -------------------------------------------------------

// The relative address from one saved file to another, with "/" separators.
QString RelativePath(const QString &fromFile, const QString &toFile);

// Below this many free bytes the download disk counts as full.
constexpr qint64 MinFreeDiskSpace = 10485760;
// False when the file system of folder has less than MinFreeDiskSpace free;
// lowSpace (when given) is called then, so the caller can show its message.
// An empty folder, a folder that cannot be written (its downloads fail and
// say why), an unreadable file system or any error gives true.
// freeBytes, when given, answers in place of the file system for the
// existing folder it is passed (negative: unknown).
bool CheckDiskSpace(const QString &folder, const std::function<void()> &lowSpace = {},
                    const std::function<qint64(const QString &)> &freeBytes = {});

// True when files can be saved in folder, or, for a folder not made yet,
// in the nearest folder above it that exists (so it can be made). A file
// is made there for a moment to find out.
bool CanWriteFolder(const QString &folder);

// Registers the file type: an XDG MIME type for "*." + extension and a
// hidden "<id>-project.desktop" that opens such files with the program,
// both under $XDG_DATA_HOME; the menu entry "<id>.desktop" is left alone.
// The desktop's caches are refreshed when anything changed. iconPath is a
// file or a theme icon name. Every failure is ignored.
void RegisterExtension(const QString &iconPath, const QString &typeName,
                       const QString &programPath, const QString &extension);
// COM servers do not exist here: nothing to register.
void RegisterComServer(const QString &classId, const QString &libraryPath);

// --- Version -----------------------------------------------------------------

// The fixed version information of a program file: four 16-bit numbers in
// two 32-bit words.
struct TFixedFileInfo
{
    quint32 FileVersionMS = 0;
    quint32 FileVersionLS = 0;
};

// Fills info with the build version when fileName is this program's file;
// other files carry no version information and leave info untouched.
bool GetFileVersion(const QString &fileName, TFixedFileInfo &info);
// "(Build major.minor.release.build)" of this program.
QString GetVersionString();

// --- Image lists -------------------------------------------------------------

// A strip of square images, as tall as the strip, cut side by side; the
// colour of the top-left pixel becomes transparent. Empty for a null strip.
QList<QImage> cutImageStrip(const QImage &strip);

// Fills imageList from a strip of square images in a bitmap file: the colour
// of the top-left pixel becomes transparent. False, with the list untouched,
// when the bitmap cannot be loaded.
bool LoadImageList(QList<QImage> &imageList, const QString &fileName);
// The same from a bitmap among the program's resources (":/" + name).
bool LoadImageListRes(QList<QImage> &imageList, const QString &resourceName);

} // namespace TSUtils
