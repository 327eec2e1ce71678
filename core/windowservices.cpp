/*
 * Holds the interface's destructor and the rule for which titles a popup answer stands for.
 */
#include "core/windowservices.h"

WindowServices::~WindowServices() = default;

QStringList TAddPopupAnswer::Chosen() const
{
    if (Ticked.size() > 1 || Text.isEmpty())
        return Ticked;
    return {Text};
}
