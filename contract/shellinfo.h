#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// File and image routines of the plug-in libraries: what the desktop shows
// for a file name, found from the name alone without touching the disk.
namespace ShellInfo {

// The icon for a file of that name; null when none is known. The previous
// result is dropped from the library's cache.
QIcon GetShellIcon(const QString &FileName, bool Large = false);
// The type name of a file of that name, at most 80 characters; '' when none.
QString GetShellTypeName(const QString &FileName);
// Replaces ImageList's content with Bitmap cut into square images of its
// height, the colour of the top-left pixel made transparent; returns the
// number of images (0 for a null bitmap).
int FillImageList(QList<QIcon> &ImageList, const QImage &Bitmap);

} // namespace ShellInfo
