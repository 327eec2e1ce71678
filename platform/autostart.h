#pragma once

#include <QString>

// Starting with the session: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/sivano.desktop" that runs the program.
namespace Autostart {

QString fileName();
bool isEnabled();
// Writes the entry for programPath, or removes it. Failures are ignored.
void setEnabled(bool enabled, const QString &programPath);
// The Exec value that runs programPath with no arguments: quoted and
// escaped, so that no character of the path can add an argument or a key.
QString execValue(const QString &programPath);

} // namespace Autostart
