#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TListTree;
class XmlElement;

// The main window's seven lists as one set: their column layouts in the
// settings section "Columns" and their grid lines. A list missing from the
// set (null) is left out.
struct TMainLists
{
    TListTree *Http = nullptr;
    TListTree *Ftp = nullptr;
    TListTree *Nntp = nullptr;
    TListTree *All = nullptr;
    TListTree *Misc = nullptr;
    TListTree *History = nullptr;
    TListTree *Projects = nullptr;

    // Each list's layout from the child of columns named after the list
    // (its objectName); a missing, empty or unreadable one leaves the
    // list's default layout.
    void LoadAllColumns(const XmlElement *columns) const;
    // Empties columns (children and attributes) and writes one child per
    // list: its layout in upper-case hexadecimal.
    void SaveAllColumns(XmlElement *columns) const;
    // Grid lines on or off in every list.
    void ApplyGrids(bool show) const;

    // The lists in the order layouts are restored, and in the order they
    // are written.
    QList<TListTree *> RestoreOrder() const { return {Http, Ftp, Nntp, All, Misc, History, Projects}; }
    QList<TListTree *> SaveOrder() const { return {Http, Ftp, All, Misc, History, Projects, Nntp}; }

    // A layout from its stored text; false, with the list's default layout
    // put back, when the text is not an even run of hexadecimal digits of
    // at most MaxLayoutBytes bytes or the header refuses it.
    static bool RestoreLayout(TListTree *list, const QString &hex);
    static QString LayoutText(const TListTree *list);

    static constexpr int MaxLayoutBytes = 64 * 1024;
};
