#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// A key of the user's registry, kept as an INI file "Vendor/Product.ini"
// under $XDG_CONFIG_HOME (~/.config when unset); by default the program's
// own key "Volmund/Sivano". Subkeys are groups, named with "/". The
// location is looked up each time a key is opened, so a changed
// XDG_CONFIG_HOME takes effect at once. Writing never fails loudly: changes
// to the system swallow their errors.
class UserRegistry
{
public:
    UserRegistry();
    UserRegistry(const QString &vendor, const QString &product);
    ~UserRegistry();

    UserRegistry(const UserRegistry &) = delete;
    UserRegistry &operator=(const UserRegistry &) = delete;

    bool hasValue(const QString &name) const;
    QVariant value(const QString &name, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &name, const QVariant &value);
    // Removes a value, or a key with everything below it ("a/b" names value
    // or key b under key a).
    void remove(const QString &name);
    // The names of the subkeys directly under key ("" for the top).
    QStringList subKeys(const QString &key) const;
    // Removes a subkey with everything under it.
    void removeKey(const QString &key);
    // Writes pending changes now; closing the key does it too.
    void close();

    static QString fileName();
    static QString fileName(const QString &vendor, const QString &product);

private:
    std::unique_ptr<QSettings> m_settings;
};
