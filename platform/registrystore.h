#pragma once

#include <QString>

// Registry keys the program writes outside its own key (the browser hooks),
// kept as stored state in an INI file "Volmund/Registry.ini" under
// $XDG_CONFIG_HOME (~/.config when unset). A key is a path such as
// "HKEY_CURRENT_USER/Software/Netscape/..."; its values are text. The file's
// location is looked up on every call, so tests can move it. Writing never
// fails loudly: changes to the system swallow their errors.
namespace RegistryStore {

QString fileName();

bool hasValue(const QString &key, const QString &name);
QString value(const QString &key, const QString &name);
void setValue(const QString &key, const QString &name, const QString &value);
bool hasKey(const QString &key);
// Removes the key with its values and subkeys.
void removeKey(const QString &key);

} // namespace RegistryStore
