#pragma once

class QObject;
class QWidget;

// The object behind a window handed across the plug-in boundary, for code
// that does not include the widget headers (the core).
QObject *widgetObject(QWidget *widget);
