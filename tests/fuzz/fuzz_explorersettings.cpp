// The favourites of the explorers' settings file, as the organise dialog
// and the favourites menu read them. A tree the dialog loaded must save to
// text that loads and saves to the same text again (logins, ports and
// scrambled passwords included); neither the dialog nor the menu goes
// deeper than the deepest level read.
#include "fuzztree.h"
#include "fuzzwindows.h"

#include "plugins/explorer/favorites.h"
#include "plugins/explorer/favoritesmenu.h"
#include "plugins/explorer/sitekind.h"

#include <QMenu>
#include <QTreeWidget>

#include <memory>

using namespace FileRover;

namespace {

QStringList favoriteNames()
{
    return {QStringLiteral("Favorites"), QStringLiteral("Category"), QStringLiteral("Item"),
            QStringLiteral("Name"),      QStringLiteral("Url"),      QStringLiteral("Login"),
            QStringLiteral("Password"),  QStringLiteral("Host"),     QStringLiteral("Port")};
}

QByteArray saved(const TfoFavorites &dialog)
{
    XmlDocument doc(QStringLiteral("FileRover"));
    dialog.SaveTo(doc.root());
    return doc.saveToData();
}

int depth(const QTreeWidgetItem *node)
{
    int deepest = 0;
    for (int i = 0; i < node->childCount(); ++i)
        deepest = std::max(deepest, 1 + depth(node->child(i)));
    return deepest;
}

int depth(const QMenu *menu)
{
    int deepest = 0;
    for (const QAction *action : menu->actions()) {
        if (const QMenu *sub = action->menu())
            deepest = std::max(deepest, 1 + depth(sub));
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    offscreenApplication();
    static const QStringList names = favoriteNames();
    XmlDocument input;
    if (!FuzzTree(data, size).build(input, QStringLiteral("FileRover"), names))
        return 0;
    const XmlElement *favorites = input.root()->child(QStringLiteral("Favorites"));

    const TSiteKind &kind = TSiteKind::Ftp();
    TfoFavorites first(kind);
    first.LoadFrom(favorites);
    const QByteArray s1 = saved(first);
    for (int i = 0; i < first.Tree()->topLevelItemCount(); ++i) {
        if (depth(first.Tree()->topLevelItem(i)) > MaxFavoriteDepth)
            fuzzFail("the dialog went deeper than the deepest level read", s1);
    }

    XmlDocument again;
    if (!again.loadFromData(s1))
        fuzzFail("saved favourites do not load", s1);
    TfoFavorites second(kind);
    second.LoadFrom(again.root()->child(QStringLiteral("Favorites")));
    const QByteArray s2 = saved(second);
    keepWritten(s1);
    if (sameLineEnds(s1) != sameLineEnds(s2))
        fuzzFail("the favourites changed from one save to the next", s1, s2);

    QMenu menu;
    AddFavorites(&menu, favorites, kind, QStringLiteral("(none)"), [](QAction *) {});
    if (depth(&menu) > MaxFavoriteDepth)
        fuzzFail("the menu went deeper than the deepest level read", s1);
    QCoreApplication::processEvents();
    return 0;
}
