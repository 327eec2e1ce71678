#pragma once

#include <QString>

// Starting with the session: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/sivano.desktop" that runs the program.
namespace Autostart {

QString fileName();
bool isEnabled();
// Writes the entry for programPath, or removes it. Failures are ignored.
// A copy started with SIVANO_HOME starts with the same home at login; a
// copy with an exchange prefix leaves the entry as it is.
void setEnabled(bool enabled, const QString &programPath);
// The Exec value that runs programPath with no arguments, with home as its
// SIVANO_HOME when not empty: quoted and escaped, so that no character of
// the path or home can add an argument or a key.
QString execValue(const QString &programPath, const QString &home = QString());

} // namespace Autostart
