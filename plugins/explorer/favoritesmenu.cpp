/*
 * Fills menus with sites. AddPresetSites turns a flat, depth-tagged table into nested submenus,
 * and AddFavorites walks the favourites XML recursively in the same way. siteAction makes every
 * site an action whose status tip and tooltip hold the address and whose trigger calls chosen with
 * that action; siteAddress reads the address back from the status tip. favoriteLogPass is also
 * used by the organise dialog, so menus and dialog read an "Item" alike.
 */
#include "plugins/explorer/favoritesmenu.h"

#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/sitekind.h"

#include "base/utils.h"
#include "base/xmldocument.h"

#include <QAction>
#include <QMenu>

namespace SIVANO_EXPLORER_NS {

namespace {

QAction *siteAction(QMenu *menu, const QString &caption, const QString &address, const TSiteChosen &chosen)
{
    QAction *action = menu->addAction(caption);
    action->setStatusTip(address);
    action->setToolTip(address);
    // The connection uses menu as its context, so it ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, guard([action, chosen] { chosen(action); }));
    return action;
}

void addLevel(QMenu *menu, const XmlElement *element, const TSiteKind &kind, const QString &noItem,
              const TSiteChosen &chosen, int depth)
{
    // This check applies at every level, so an empty category shows the noItem entry too. A
    // category whose children are all unknown elements shows nothing.
    if (element->childCount() == 0) {
        menu->addAction(noItem)->setEnabled(false);
        return;
    }
    for (const XmlElement *child : element->children()) {
        if (child->name() == QLatin1String("Item")) {
            QAction *action = siteAction(menu, child->attribute(QStringLiteral("Name")),
                                         child->attribute(QStringLiteral("Url")), chosen);
            action->setData(logPassData(favoriteLogPass(child, kind.HasPort)));
        } else if (child->name() == QLatin1String("Category") && depth < MaxFavoriteDepth) {
            QMenu *sub = menu->addMenu(child->attribute(QStringLiteral("Name")));
            addLevel(sub, child, kind, noItem, chosen, depth + 1);
        }
    }
}

// The name a preset entry goes by in language files: "site" and the
// letters and digits of its English caption ("siteNorthAmerica").
QString presetName(const QString &caption)
{
    QString name = QStringLiteral("site");
    for (const QChar c : caption) {
        // Non-ASCII letters and all other characters are dropped: "São Paulo" gives "siteSoPaulo".
        if (c.isLetterOrNumber() && c.unicode() < 128)
            name += c;
    }
    return name;
}

} // namespace

void AddPresetSites(QMenu *menu, const TPresetSite *sites, int count, const TSiteChosen &chosen)
{
    // The open submenu of every depth.
    QList<QMenu *> levels{menu};
    for (int i = 0; i < count; ++i) {
        const TPresetSite &site = sites[i];
        // An entry may only go into a level that is already open. Example: {0,"Europe",null},
        // {1,"Paris",url}, {0,"Asia",null} opens Europe, puts Paris in it, then truncates back to
        // the top level and opens Asia. An entry deeper than the open levels is skipped, and so
        // are its followers.
        if (site.Depth < 0 || site.Depth >= levels.size())
            continue;
        // Truncating closes every submenu deeper than this entry.
        levels.resize(site.Depth + 1);
        QMenu *parent = levels.last();
        const QString caption = QString::fromUtf8(site.Caption);
        if (site.Url) {
            siteAction(parent, caption, QString::fromUtf8(site.Url), chosen)->setObjectName(presetName(caption));
        } else {
            levels.append(parent->addMenu(caption));
            levels.last()->setObjectName(presetName(caption));
        }
    }
}

void AddFavorites(QMenu *menu, const XmlElement *favorites, const TSiteKind &kind, const QString &noItem,
                  const TSiteChosen &chosen)
{
    if (favorites)
        addLevel(menu, favorites, kind, noItem, chosen, 0);
}

TLogPass favoriteLogPass(const XmlElement *item, bool withPort)
{
    TLogPass pass;
    pass.Login = item->attribute(QStringLiteral("Login"));
    pass.Password = TSUtils::Unscramble(item->attribute(QStringLiteral("Password")));
    pass.Host = item->attribute(QStringLiteral("Host"));
    // Without a port the TLogPass default port is kept.
    if (withPort)
        pass.Port = readPort(item->attribute(QStringLiteral("Port")));
    return pass;
}

QString siteAddress(const QAction *action)
{
    // A null action gives an empty address.
    return action ? action->statusTip() : QString();
}

} // namespace SIVANO_EXPLORER_NS
