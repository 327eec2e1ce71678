#pragma once

#include "ui/forms/sform.h"

#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TOptions;
class TOptionsPage;

namespace Ui {
class TfoOptions;
}

// The "Preferences" dialog: a tree of pages on the left, the page of the
// selected node on the right, and OK, Cancel and Help below. It edits every
// setting of the program; what the user changes reaches the settings only
// through WriteSettings, on OK. Modal and at most one (foOptions).
class TfoOptions : public TSForm
{
    Q_OBJECT

public:
    explicit TfoOptions(QWidget *parent = nullptr);
    ~TfoOptions() override;

    // The one way the dialog opens: the main window's Preferences action,
    // and the window interface's show-options call. When the dialog is open, only the page is selected
    // and the dialog comes to the front. Otherwise it is made, filled and run
    // modally; OK writes the settings, tells the plug-ins, writes
    // Options.xml without the projects, runs a scheduling pass and has the
    // windows re-read the settings. An empty page keeps the first one.
    // False when the dialog was open already.
    static bool ShowOptions(const QString &page = QString(), QWidget *parent = nullptr);
    // The page name of a node of the tree, by its number (0-26, as plug-ins
    // and the window interface pass it); empty for a node without a page.
    static QString PageNameOf(int node);

    // Fills every page from the controller's settings.
    void ReadSettings();
    // The plug-ins save their sections first, then every page writes back.
    void WriteSettings();
    // Selects the node of the page of that name, letter case ignored. An
    // unknown name changes nothing. False then.
    bool SelectPage(const QString &name);
    // The page name of the selected node; empty when it has no page.
    QString ActivePageName() const;
    // The page of a node, null for a node without one.
    TOptionsPage *Page(int node) const;

    QTreeWidget *OptionsTree() const;
    QAction *actHelp() const { return m_actHelp; }

    // True while the dialog fills the fields of a list entry.
    bool Updating = false;

    static constexpr int NodeCount = 27;
    // The smallest size the user can make it.
    static constexpr int MinWidth = 486;
    static constexpr int MinHeight = 458;

    // OK: the pages write back first, then the dialog closes accepted.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Once translated, the dialog grows to show its largest page whole.
    void Loaded() override;

private slots:
    void OptionsTreeChange(QTreeWidgetItem *current);
    void actHelpExecute();

private:
    void FormCreate();
    TOptionsPage *CreatePage(int node);
    // The dialog's size with the largest page shown without scroll bars.
    QSize PagesFittingSize();

    std::unique_ptr<Ui::TfoOptions> ui;
    std::array<QTreeWidgetItem *, NodeCount> m_nodes{};
    std::array<TOptionsPage *, NodeCount> m_pages{};
    QWidget *m_noPage = nullptr;
    QAction *m_actHelp = nullptr;
};

// The open Preferences dialog, or null.
extern QPointer<TfoOptions> foOptions;
