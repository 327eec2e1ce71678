#include "core/utils.h"

#include <QStringList>

namespace TSUtils {

bool MatchWildcard(const QString &pattern, const QString &text)
{
    const QString p = pattern.toLower();
    const QString t = text.toLower();
    if (!p.contains(QLatin1Char('*')))
        return p == t;
    const QStringList segments = p.split(QLatin1Char('*'));
    qsizetype pos = 0;
    for (qsizetype i = 0; i < segments.size() - 1; ++i) {
        const QString &segment = segments.at(i);
        if (segment.isEmpty())
            continue;
        if (i == 0) {
            if (!t.startsWith(segment))
                return false;
            pos = segment.size();
            continue;
        }
        const qsizetype found = t.indexOf(segment, pos);
        if (found < 0)
            return false;
        pos = found + segment.size();
    }
    const QString &last = segments.last();
    return last.isEmpty() || (t.size() - pos >= last.size() && t.endsWith(last));
}

} // namespace TSUtils
