/*
 * Stores the host pointer as a property of the process-wide application object. Without an
 * application object, publish does nothing and find returns null.
 */
#include "contract/hostcore.h"

#include <QCoreApplication>
#include <QVariant>

namespace HostCore {

namespace {
constexpr const char *HostProperty = "SivanoHostCore";
}

void publish(TSivanoCore *core)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(HostProperty, QVariant::fromValue(static_cast<void *>(core)));
}

void withdraw(TSivanoCore *core)
{
    // Clearing only its own pointer keeps a core published later from being wiped.
    if (find() == core)
        publish(nullptr);
}

TSivanoCore *find()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app ? static_cast<TSivanoCore *>(app->property(HostProperty).value<void *>()) : nullptr;
}

} // namespace HostCore
