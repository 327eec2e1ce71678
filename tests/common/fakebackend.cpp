/*
 * Records every address opened and, with NoProgram set, also reports a NoProgram failure.
 */
#include "common/fakebackend.h"

namespace DesktopOpener {

void FakeBackend::open(const QUrl &target, const Failed &failed)
{
    Opened.append(target);
    if (NoProgram && failed)
        failed(Failure::NoProgram);
}

} // namespace DesktopOpener
