/*
 * Upcasts a widget pointer to its QObject base; null gives null.
 */
#include "contract/widgetobject.h"

#include <QWidget>

QObject *widgetObject(QWidget *widget)
{
    return widget;
}
