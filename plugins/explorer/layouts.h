#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QHeaderView;
class QWidget;
class XmlElement;

namespace SIVANO_EXPLORER_NS {

// How one band of a window's control bar lies: the "ToolBars" setting
// holds one "visible,left,top[,undocked];" entry per band, in band order.
struct TBandLayout
{
    bool Visible = true;
    int Left = 0;
    int Top = 0;
    bool Undocked = false;

    bool operator==(const TBandLayout &) const = default;
};

// Reads a "ToolBars" text. False, with bands untouched, when any entry is
// broken: the window then keeps its default layout.
bool decodeToolBars(const QString &text, QList<TBandLayout> &bands);
QString encodeToolBars(const QList<TBandLayout> &bands);

// One column of a list: its position in the display order and its width,
// written "position=width" and joined by "," in column order ("Columns").
struct TColumnLayout
{
    int Position = 0;
    int Width = 0;

    bool operator==(const TColumnLayout &) const = default;
};

// Reads a "Columns" text. False, with columns untouched, when it is broken
// or a position is repeated or out of range.
bool decodeColumns(const QString &text, QList<TColumnLayout> &columns);
QString encodeColumns(const QList<TColumnLayout> &columns);

// The column layout of a list header, and back. A text that does not fit
// the header (broken, or for another number of columns) changes nothing
// and gives false.
QString headerColumnsText(const QHeaderView *header);
bool applyHeaderColumnsText(QHeaderView *header, const QString &text);

// Saved header states and other layouts kept as upper-case hexadecimal,
// two digits per byte. False, with bytes untouched, for broken text.
QString hexText(const QByteArray &bytes);
bool bytesFromHex(const QString &text, QByteArray &bytes);

// The "Position" element: "Width", "Height" and "Max" (maximised). Reading
// resizes window (sizes are kept within what a screen can show) and
// maximises it when "Max" says so; a missing element changes nothing.
void readPosition(const XmlElement *root, QWidget *window);
// Removes any "Position" element and appends a new one.
void writePosition(XmlElement *root, const QWidget *window);

// Removes every child named name and appends a new, empty one: settings
// written on close move to the end of the document.
XmlElement *replaceChild(XmlElement *root, const QString &name);

// Largest width or height taken from a settings file, in pixels.
constexpr int MaxStoredExtent = 16384;

} // namespace SIVANO_EXPLORER_NS
