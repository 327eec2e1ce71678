/*
 * Hands any exception that escapes event delivery to the controller's AppException when a
 * controller exists, drops it otherwise, and reports the event as unhandled by returning false.
 */
#include "ui/application.h"

#include "core/sucker.h"

#include <stdexcept>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        if (Sucker)
            Sucker->AppException(receiver, e);
    } catch (...) {
        if (Sucker)
            Sucker->AppException(receiver, std::runtime_error("unknown exception"));
    }
    return false;
}
