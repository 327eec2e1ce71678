#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The program's own key in the user's registry, kept as an INI file
// "Volmund/Sivano.ini" under $XDG_CONFIG_HOME (~/.config when unset). The
// location is looked up each time a key is opened, so a changed
// XDG_CONFIG_HOME takes effect at once. Writing never fails loudly: changes
// to the system swallow their errors.
class UserRegistry
{
public:
    UserRegistry();
    ~UserRegistry();

    UserRegistry(const UserRegistry &) = delete;
    UserRegistry &operator=(const UserRegistry &) = delete;

    bool hasValue(const QString &name) const;
    QVariant value(const QString &name, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &name, const QVariant &value);
    // Writes pending changes now; closing the key does it too.
    void close();

    static QString fileName();

private:
    std::unique_ptr<QSettings> m_settings;
};
