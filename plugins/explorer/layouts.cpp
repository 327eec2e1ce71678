/*
 * Turns window layouts into settings text and back: control-bar bands, list column orders and
 * widths, header states as hexadecimal, and a window's size in an XML element. Each decoder builds
 * its result separately and writes to the caller's list only when the whole text checks out, so a
 * broken setting leaves the defaults in place. Stored sizes are bounded by MaxStoredExtent, and
 * window sizes also by the screen.
 */
#include "plugins/explorer/layouts.h"

#include "base/xmldocument.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QWidget>

namespace SIVANO_EXPLORER_NS {

namespace {

bool readInt(const QString &text, int *value)
{
    // Surrounding spaces are allowed; value is written only when the text is a whole number.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

bool readBool(const QString &text, bool *value)
{
    // Only true or false, in any letter case, count; anything else leaves value as it was.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("false")) {
        *value = t == QLatin1String("true");
        return true;
    }
    return false;
}

} // namespace

bool decodeToolBars(const QString &text, QList<TBandLayout> &bands)
{
    QList<TBandLayout> result;
    // Empty entries, such as the one after the last ';', are skipped.
    const QStringList entries = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (entry.trimmed().isEmpty())
            continue;
        const QStringList parts = entry.split(QLatin1Char(','));
        // Three parts, or four when the band is undocked; any other count rejects the whole text.
        if (parts.size() < 3 || parts.size() > 4)
            return false;
        TBandLayout band;
        if (!readBool(parts.at(0), &band.Visible) || !readInt(parts.at(1), &band.Left)
            || !readInt(parts.at(2), &band.Top))
            return false;
        if (parts.size() == 4) {
            if (parts.at(3).trimmed().compare(QLatin1String("undocked"), Qt::CaseInsensitive) != 0)
                return false;
            band.Undocked = true;
        }
        // Offsets out of range are clamped, not rejected: a left of 20000 is kept as 16384.
        band.Left = qBound(-MaxStoredExtent, band.Left, MaxStoredExtent);
        band.Top = qBound(-MaxStoredExtent, band.Top, MaxStoredExtent);
        result.append(band);
    }
    // A text with no entries counts as broken.
    if (result.isEmpty())
        return false;
    bands = result;
    return true;
}

QString encodeToolBars(const QList<TBandLayout> &bands)
{
    QString text;
    for (const TBandLayout &band : bands) {
        text += band.Visible ? QLatin1String("true,") : QLatin1String("false,");
        text += QString::number(band.Left) + QLatin1Char(',') + QString::number(band.Top);
        if (band.Undocked)
            text += QLatin1String(",undocked");
        text += QLatin1Char(';');
    }
    return text;
}

bool decodeColumns(const QString &text, QList<TColumnLayout> &columns)
{
    QList<TColumnLayout> result;
    // An empty text still gives one empty pair, so it is rejected.
    const QStringList pairs = text.split(QLatin1Char(','));
    for (const QString &pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char('='));
        TColumnLayout column;
        if (parts.size() != 2 || !readInt(parts.at(0), &column.Position) || !readInt(parts.at(1), &column.Width))
            return false;
        // Positions must lie below the number of pairs and, as checked below, differ from each
        // other, so together they name each display place once.
        if (column.Position < 0 || column.Position >= pairs.size() || column.Width < 0)
            return false;
        // A column that is too wide is narrowed to MaxStoredExtent; a negative width was rejected
        // above.
        column.Width = qMin(column.Width, MaxStoredExtent);
        for (const TColumnLayout &other : result) {
            if (other.Position == column.Position)
                return false;
        }
        result.append(column);
    }
    columns = result;
    return true;
}

QString encodeColumns(const QList<TColumnLayout> &columns)
{
    QStringList pairs;
    for (const TColumnLayout &column : columns)
        pairs.append(QString::number(column.Position) + QLatin1Char('=') + QString::number(column.Width));
    return pairs.join(QLatin1Char(','));
}

QString headerColumnsText(const QHeaderView *header)
{
    QList<TColumnLayout> columns;
    for (int i = 0; i < header->count(); ++i)
        columns.append({header->visualIndex(i), header->sectionSize(i)});
    return encodeColumns(columns);
}

bool applyHeaderColumnsText(QHeaderView *header, const QString &text)
{
    QList<TColumnLayout> columns;
    if (!decodeColumns(text, columns) || columns.size() != header->count())
        return false;
    for (int i = 0; i < columns.size(); ++i)
        header->resizeSection(i, columns.at(i).Width);
    // Place the columns in display order, the leftmost first.
    for (int position = 0; position < columns.size(); ++position) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).Position == position)
                header->moveSection(header->visualIndex(i), position);
        }
    }
    return true;
}

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

bool bytesFromHex(const QString &text, QByteArray &bytes)
{
    const QString t = text.trimmed();
    // An odd length fails, as does any character that is not a digit or a letter from a to f in
    // either case.
    if (t.size() % 2 != 0)
        return false;
    for (const QChar c : t) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    }
    bytes = QByteArray::fromHex(t.toLatin1());
    return true;
}

void readPosition(const XmlElement *root, QWidget *window)
{
    const XmlElement *position = root ? root->child(QStringLiteral("Position")) : nullptr;
    if (!position)
        return;
    QSize limit(MaxStoredExtent, MaxStoredExtent);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        limit = limit.boundedTo(screen->availableVirtualSize());
    auto extent = [](qint64 stored, int minimum, int maximum) {
        // The window's minimum wins over the limit: a stored width of 50000 on a space 1920 pixels
        // wide becomes 1920, while a width below the minimum rises to it.
        return qMax<qint64>(minimum, qMin<qint64>(stored, maximum));
    };
    // A missing attribute keeps the window's present size.
    const qint64 width = extent(position->intAttribute(QStringLiteral("Width"), window->width()), window->minimumWidth(), limit.width());
    const qint64 height = extent(position->intAttribute(QStringLiteral("Height"), window->height()), window->minimumHeight(), limit.height());
    window->resize(int(width), int(height));
    if (position->boolAttribute(QStringLiteral("Max"), false))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void writePosition(XmlElement *root, const QWidget *window)
{
    XmlElement *position = replaceChild(root, QStringLiteral("Position"));
    const bool maximized = window->isMaximized();
    // A maximised window keeps the size it returns to.
    const QSize size = maximized && window->normalGeometry().isValid() ? window->normalGeometry().size() : window->size();
    position->setIntAttribute(QStringLiteral("Width"), size.width());
    position->setIntAttribute(QStringLiteral("Height"), size.height());
    position->setBoolAttribute(QStringLiteral("Max"), maximized);
}

XmlElement *replaceChild(XmlElement *root, const QString &name)
{
    // Loops until none is left, so every repeated element from earlier writes is removed.
    while (XmlElement *old = root->child(name))
        root->removeChild(old);
    return root->addChild(name);
}

} // namespace SIVANO_EXPLORER_NS
