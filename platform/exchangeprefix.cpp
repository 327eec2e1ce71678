/*
 * Reads the exchange prefix from the environment, checks it character by character and puts it in
 * front of names; a prefix that fails the check gives the plain name.
 */
#include "platform/exchangeprefix.h"

namespace ExchangePrefix {

bool isValid(const QString &prefix)
{
    // Length is checked first, so an overlong prefix is refused without scanning it.
    if (prefix.size() > MaxLength)
        return false;
    for (const QChar c : prefix) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                             || c == u'-' || c == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

QString current()
{
    const QString prefix = qEnvironmentVariable(Variable);
    return isValid(prefix) ? prefix : QString();
}

QString apply(const QString &name)
{
    return current() + name;
}

} // namespace ExchangePrefix
