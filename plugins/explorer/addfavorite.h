#pragma once

#include "plugins/explorer/explorerdialog.h"
#include "plugins/explorer/kitnamespace.h"
#include "plugins/explorer/sitekind.h"

#include <QList>

#include <memory>

class XmlElement;

namespace Ui {
class TfoAddFavorite;
}

namespace SIVANO_EXPLORER_NS {

// Adds the explorer's current address as a favourite. The explorer calls
// FillCategories, SetFields, runs the dialog and, after OK, AddTo.
class TfoAddFavorite : public TExplorerDialog
{
    Q_OBJECT

public:
    explicit TfoAddFavorite(const TSiteKind &kind, QWidget *owner = nullptr);
    ~TfoAddFavorite() override;

    // The category list: an empty first entry (the top level), then every
    // "Category" of the tree, depth first, indented by its depth.
    void FillCategories(const XmlElement *favorites);
    // The boxes from the explorer's address and login data, and a proposed
    // name; Host is kept without being shown.
    void SetFields(const QString &Url, const QString &Login, qint32 Port, const QString &Host,
                   const QString &Password);
    // Appends an "Item" to the chosen category (or to favorites itself).
    void AddTo(XmlElement *favorites) const;

private:
    std::unique_ptr<Ui::TfoAddFavorite> ui;
    TSiteKind m_kind;
    QString m_host;
    // Per category entry, the child positions that lead to it from the
    // favourites element; the empty first entry has none.
    QList<QList<int>> m_paths;
};

} // namespace SIVANO_EXPLORER_NS
