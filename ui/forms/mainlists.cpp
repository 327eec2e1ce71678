/*
 * Stores the column layouts of the main window's lists as hexadecimal text and switches their grid
 * lines. RestoreLayout checks the text before decoding and falls back to the list's default header
 * layout; LayoutText writes the text it reads. The load, save and grid methods walk RestoreOrder
 * or SaveOrder and skip null lists.
 */
#include "ui/forms/mainlists.h"

#include "base/xmldocument.h"
#include "ui/forms/listtree.h"

#include <QHeaderView>

namespace {

// Either letter case is accepted.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

bool TMainLists::RestoreLayout(TListTree *list, const QString &hex)
{
    const QString text = hex.trimmed();
    // The text is checked first because QByteArray::fromHex skips invalid characters instead of
    // failing. Two digits make one byte, so the length must be even, e.g. "0A1" is refused. The
    // bound allows at most 131072 digits.
    bool valid = !text.isEmpty() && text.size() % 2 == 0 && text.size() / 2 <= MaxLayoutBytes;
    for (qsizetype i = 0; valid && i < text.size(); ++i)
        valid = isHexDigit(text.at(i));
    if (valid && list->header()->restoreState(QByteArray::fromHex(text.toLatin1())))
        return true;
    // Reached on bad text or when restoreState refuses the bytes, so the list never keeps a partly
    // restored header.
    list->header()->restoreState(list->DefaultLayout());
    return false;
}

QString TMainLists::LayoutText(const TListTree *list)
{
    return QString::fromLatin1(list->header()->saveState().toHex().toUpper());
}

void TMainLists::LoadAllColumns(const XmlElement *columns) const
{
    if (!columns)
        return;
    for (TListTree *list : RestoreOrder()) {
        if (!list)
            continue;
        const XmlElement *layout = columns->child(list->objectName());
        if (layout && !layout->value().isEmpty())
            RestoreLayout(list, layout->value());
    }
}

void TMainLists::SaveAllColumns(XmlElement *columns) const
{
    if (!columns)
        return;
    // Clearing first drops children of lists that are no longer in the set, and the element is
    // always renamed "Columns".
    columns->clearChildren();
    columns->clearAttributes();
    columns->setName(QStringLiteral("Columns"));
    for (const TListTree *list : SaveOrder()) {
        if (list)
            columns->addChild(list->objectName(), LayoutText(list));
    }
}

void TMainLists::ApplyGrids(bool show) const
{
    for (TListTree *list : RestoreOrder()) {
        if (list)
            list->SetShowGrids(show);
    }
}
