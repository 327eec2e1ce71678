#pragma once

#include "ui/forms/sform.h"

#include <QStringList>

#include <memory>

class DesktopWindows;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace Ui {
class TfoAddPopup;
}

// "Add Popup Rule": lists the titles of the browser windows open now, so
// that the user picks a pop-up's title (or types a pattern) for the pop-up
// killer. The list follows the desktop every two seconds while the dialog
// is open.
//
//     TfoAddPopup dialog(this);
//     dialog.RefreshWindows();
//     if (dialog.exec() == QDialog::Accepted)
//         add(dialog.chosenTitles());
class TfoAddPopup : public TSForm
{
    Q_OBJECT

public:
    explicit TfoAddPopup(QWidget *parent = nullptr);
    ~TfoAddPopup() override;

    // Where the windows are listed from; the controller's desktop until set.
    void SetDesktop(DesktopWindows *desktop) { m_desktop = desktop; }

    // Empties the list and fills it again from the desktop, with the browser
    // flags of the pop-up killer. Titles that stay listed stay selected.
    void RefreshWindows();

    // The typed title, or every selected title when several are selected or
    // nothing is typed.
    QStringList chosenTitles() const;
    // The selected titles, in list order.
    QStringList selectedTitles() const;

    QListWidget *ListBox1() const;
    QLineEdit *Edit1() const;
    QTimer *RefreshTimer() const { return m_refreshTimer; }

    // A pattern without a literal character is refused with a message; the
    // dialog then stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ListBox1Click(QListWidgetItem *item);
    void ListBox1DblClick(QListWidgetItem *item);
    DesktopWindows *desktop() const;

    std::unique_ptr<Ui::TfoAddPopup> ui;
    QTimer *m_refreshTimer = nullptr;
    DesktopWindows *m_desktop = nullptr;
};
