/*
 * Keeps registry-style keys and values in one INI file through QSettings, opening a fresh
 * QSettings on each call so the file's current location is used. A key is a settings group and a
 * value an entry below it, so key "A/B" with name "C" is stored as "A/B/C".
 */
#include "platform/registrystore.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

QString valuePath(const QString &key, const QString &name)
{
    return key + QLatin1Char('/') + name;
}

} // namespace

namespace RegistryStore {

QString fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Volmund/Registry.ini");
}

bool hasValue(const QString &key, const QString &name)
{
    const QSettings settings(fileName(), QSettings::IniFormat);
    return settings.contains(valuePath(key, name));
}

QString value(const QString &key, const QString &name)
{
    const QSettings settings(fileName(), QSettings::IniFormat);
    return settings.value(valuePath(key, name)).toString();
}

void setValue(const QString &key, const QString &name, const QString &value)
{
    QSettings settings(fileName(), QSettings::IniFormat);
    settings.setValue(valuePath(key, name), value);
}

bool hasKey(const QString &key)
{
    QSettings settings(fileName(), QSettings::IniFormat);
    settings.beginGroup(key);
    // A key counts as present when its group holds either values or subkeys.
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

void removeKey(const QString &key)
{
    QSettings settings(fileName(), QSettings::IniFormat);
    settings.remove(key);
}

} // namespace RegistryStore
