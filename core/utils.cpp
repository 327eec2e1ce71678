#include "core/utils.h"

namespace TSUtils {

void RegisterExtension(const QString &, const QString &, const QString &, const QString &) {}

} // namespace TSUtils
