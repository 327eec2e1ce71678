#include "platform/userregistry.h"

#include <QSettings>
#include <QStandardPaths>

UserRegistry::UserRegistry()
    : m_settings(std::make_unique<QSettings>(fileName(), QSettings::IniFormat))
{
}

UserRegistry::~UserRegistry()
{
    close();
}

QString UserRegistry::fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Volmund/Sivano.ini");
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

void UserRegistry::close()
{
    m_settings->sync();
}
