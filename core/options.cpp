#include "core/options.h"

#include <QHash>
#include <QVariant>

// Stand-in storage: values set in this run, nothing else.
namespace {
QHash<const TOptions *, QHash<int, QVariant>> &store()
{
    static QHash<const TOptions *, QHash<int, QVariant>> s;
    return s;
}
} // namespace

TOptions::TOptions() = default;
TOptions::~TOptions() { store().remove(this); }

bool TOptions::GetBool(int index) const { return store().value(this).value(index, false).toBool(); }
qint64 TOptions::GetInt(int index) const { return store().value(this).value(index, 0).toLongLong(); }
QString TOptions::GetStr(int index) const { return store().value(this).value(index).toString(); }
void TOptions::SetBool(int index, bool value) { store()[this][index] = value; }
void TOptions::SetInt(int index, qint64 value) { store()[this][index] = value; }
void TOptions::SetStr(int index, const QString &value) { store()[this][index] = value; }
