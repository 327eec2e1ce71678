/*
 * Opens one INI-format QSettings file per object and passes reads, writes and removals straight to
 * it. The destructor syncs it to disk.
 */
#include "platform/userregistry.h"

#include <QSettings>
#include <QStandardPaths>

UserRegistry::UserRegistry()
    : m_settings(std::make_unique<QSettings>(fileName(), QSettings::IniFormat))
{
}

// The path is computed here on each construction, so a changed config location applies to the next
// object made.
UserRegistry::UserRegistry(const QString &vendor, const QString &product)
    : m_settings(std::make_unique<QSettings>(fileName(vendor, product), QSettings::IniFormat))
{
}

UserRegistry::~UserRegistry()
{
    close();
}

QString UserRegistry::fileName()
{
    return fileName(QStringLiteral("Volmund"), QStringLiteral("Sivano"));
}

// For example, with GenericConfigLocation at ~/.config, vendor V and product P give
// ~/.config/V/P.ini.
QString UserRegistry::fileName(const QString &vendor, const QString &product)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + vendor
           + QLatin1Char('/') + product + QStringLiteral(".ini");
}

// beginGroup and endGroup are paired, so the settings' group prefix is the same after the call as
// before. An empty key lists the top-level groups.
QStringList UserRegistry::subKeys(const QString &key) const
{
    if (!key.isEmpty())
        m_settings->beginGroup(key);
    const QStringList groups = m_settings->childGroups();
    if (!key.isEmpty())
        m_settings->endGroup();
    return groups;
}

void UserRegistry::removeKey(const QString &key)
{
    // QSettings::remove with an empty key clears every key in the current group, so the guard
    // keeps removeKey("") from wiping the whole file.
    if (!key.isEmpty())
        m_settings->remove(key);
}

bool UserRegistry::hasValue(const QString &name) const
{
    return m_settings->contains(name);
}

QVariant UserRegistry::value(const QString &name, const QVariant &defaultValue) const
{
    return m_settings->value(name, defaultValue);
}

void UserRegistry::setValue(const QString &name, const QVariant &value)
{
    m_settings->setValue(name, value);
}

void UserRegistry::remove(const QString &name)
{
    m_settings->remove(name);
}

// sync writes pending changes and reloads any made by others. Its status is not checked.
void UserRegistry::close()
{
    m_settings->sync();
}
