#include "core/engine/handler.h"

#include <array>
#include <utility>

namespace {

// Handler classes and the element names of their stored forms.
constexpr std::array<std::pair<const char *, const char *>, 4> HandlerNames = {{
    {"TSHLinks", "Links"},
    {"TSHEmail", "Emails"},
    {"TSHNewsLinks", "NewsLinks"},
    {"TSHFiles", "Files"},
}};

} // namespace

QString TSHandler::ElementName(const QString &className)
{
    for (const auto &[cls, element] : HandlerNames) {
        if (className == QLatin1String(cls))
            return QLatin1String(element);
    }
    return QString();
}

QString TSHandler::ClassNameOf(const QString &elementName)
{
    for (const auto &[cls, element] : HandlerNames) {
        if (elementName.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
            return QLatin1String(cls);
    }
    return QString();
}

std::unique_ptr<TSHandler> TSHandler::Create(const QString &className, TSProject *project)
{
    if (ElementName(className).isEmpty())
        return nullptr;
    return std::make_unique<TSHandler>(project, className);
}
