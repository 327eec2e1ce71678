#pragma once

#include <QString>

// Copies the fixture plug-in library `name` (built into SIVANO_FIXTURE_DIR,
// e.g. "fakeprotocol") into programFolder/Plugins/ as `as` (default: the
// same file name), with the given mode. Returns the copy's path, or an empty
// text on failure.
QString installFixturePlugin(const QString &programFolder, const QString &name,
                             const QString &as = QString(), int mode = 0644);

// Copies one of the program's own plug-in libraries (SIVANO_PLUGIN_DIR, e.g.
// "HttpProtocol.so") into programFolder/Plugins/. Returns the copy's path, or
// an empty text on failure.
QString installBuiltPlugin(const QString &programFolder, const QString &fileName);
