#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// The one way the program hands a file, a folder or an address to the
// desktop, which opens it with the program the user chose for its type.
// Nothing else in the program starts xdg-open or calls
// QDesktopServices::openUrl; plug-ins come here through the host interface.
//
// What goes out is checked first: a file that is missing is not handed
// over, and neither is a program or a script
// (FileSafety::isExecutableOrScript), which the desktop might run rather
// than show: the program never starts one itself. Addresses are web, FTP and
// mail addresses only. Nothing is ever part of a command line: the target
// is the opener's one argument.
//
// When nothing could open what was handed over, the caller hears of it
// through failed, at once or a moment later (the desktop's opener reports
// after it has looked for a program), so that the user can be told.
namespace DesktopOpener {

enum class Failure {
    Missing,    // the file or folder is not there
    Refused,    // a program or a script, or an address of another kind
    NoProgram,  // the desktop found nothing to open it with
};
using Failed = std::function<void(Failure failure)>;

// What hands a checked target to the desktop.
class Backend
{
public:
    virtual ~Backend();
    // Calls failed, now or later, when nothing could open target.
    virtual void open(const QUrl &target, const Failed &failed) = 0;
};

// xdg-open, found on PATH and given the target as its one argument; where
// there is none, QDesktopServices. xdg-open runs the program it picks until
// that program ends, so only an end with an error soon after the start
// says that nothing could open the target.
class XdgBackend : public Backend
{
public:
    void open(const QUrl &target, const Failed &failed) override;
    // How soon an end with an error counts as "nothing could open it".
    static constexpr int FailureWindowMs = 5000;
};

// The backend in use: XdgBackend unless one was set. The set one is not
// owned; null brings XdgBackend back.
Backend &backend();
void setBackend(Backend *backend);

// Each returns false, after calling failed, when the target was not handed
// over; true when it was (failed may still run later).
bool openFile(const QString &path, const Failed &failed = {});
bool openFolder(const QString &path, const Failed &failed = {});
// http, https, ftp and mailto addresses.
bool openAddress(const QUrl &address, const Failed &failed = {});

} // namespace DesktopOpener
