#pragma once

#include <QString>

// The per-user folder for locks and sockets: "sivano" under
// $XDG_RUNTIME_DIR, or under Qt's runtime location when that is unset.
namespace RuntimeDir {
// Creates the folder with mode 0700 when needed. Returns an empty text when
// it cannot be made or is not a private folder of ours.
QString path();
} // namespace RuntimeDir
