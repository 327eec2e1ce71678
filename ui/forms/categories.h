#pragma once

#include "ui/forms/sform.h"

#include <QList>

#include <memory>
#include <vector>

class QLabel;
class TSHistoryCategory;

namespace Ui {
class TfoCategories;
}

// "Edit Categories": edits copies of the controller's download categories;
// OK deletes the removed ones and writes the copies back, new categories at
// the end. Modal, made for each use.
class TfoCategories : public TSForm
{
    Q_OBJECT

public:
    explicit TfoCategories(QWidget *parent = nullptr);
    ~TfoCategories() override;

    // The main window's edit-categories action: true on OK, after which the
    // caller refreshes its category views.
    static bool EditCategories(QWidget *parent = nullptr);

    int CategoryCount() const { return int(m_categories.size()); }
    const TSHistoryCategory *Category(int index) const;
    // The selected copy, or null.
    TSHistoryCategory *SelectedCategory() const;
    QList<qint32> RemovedIds() const { return m_removed; }

    // "&Add": asks for a name; a new category with it is appended and
    // selected.
    void AddButtonClick();
    // "&Remove": the selected category goes, and is deleted on OK.
    void RemoveButtonClick();
    void accept() override;

private:
    void ListBox1Click();
    void ShowPreview(QLabel *image, const QString &fileName);
    void SmallIconChosen(const QString &fileName);
    void LargeIconChosen(const QString &fileName);

    std::unique_ptr<Ui::TfoCategories> ui;
    std::vector<std::unique_ptr<TSHistoryCategory>> m_categories;
    QList<qint32> m_removed;
    bool m_filling = false;
};
