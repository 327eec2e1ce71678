/*
 * Lists the titles of the browser windows open now, so the user can pick pop-up killer rules. The
 * constructor wires the list clicks and a two-second timer that calls RefreshWindows. showEvent
 * starts that timer and hideEvent stops it, so the list is refilled only while the dialog is
 * shown. RefreshWindows asks TSPopupThread::CandidateTitles for titles, using the browser flags of
 * the pop-up service. accept checks each title that chosenTitles returns for a literal character.
 */
#include "ui/forms/addpopup.h"

#include "ui_addpopup.h"

#include "base/utils.h"
#include "core/services/popup.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "platform/xcbdesktop.h"

#include <QSet>
#include <QTimer>

TfoAddPopup::TfoAddPopup(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoAddPopup>())
{
    ui->setupUi(this);
    SetHelpPage(QStringLiteral("Main_AddPopup"));
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoAddPopup::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ListBox1, &QListWidget::itemClicked, this, &TfoAddPopup::ListBox1Click);
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this, &TfoAddPopup::ListBox1DblClick);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    m_refreshTimer->setInterval(2000);
    connect(m_refreshTimer, &QTimer::timeout, this, &TfoAddPopup::RefreshWindows);
}

TfoAddPopup::~TfoAddPopup() = default;

QListWidget *TfoAddPopup::ListBox1() const
{
    return ui->ListBox1;
}

QLineEdit *TfoAddPopup::Edit1() const
{
    return ui->Edit1;
}

DesktopWindows *TfoAddPopup::desktop() const
{
    // A desktop given through SetDesktop wins; without one and without a controller this is null.
    if (m_desktop)
        return m_desktop;
    return Sucker ? Sucker->Desktop.get() : nullptr;
}

void TfoAddPopup::RefreshWindows()
{
    QStringList titles;
    // With no controller or no pop-up service the titles stay empty, so the list is simply
    // emptied.
    if (Sucker && Sucker->Popup) {
        const TSPopup &popup = *Sucker->Popup;
        titles = TSPopupThread::CandidateTitles(desktop(), popup.Explorer(), popup.Netscape(), popup.Opera());
    }
    // The user may be picking titles while the list is refilled.
    const QStringList selected = selectedTitles();
    // Selection is restored by text, so if two windows share a selected title, both rows come back
    // selected.
    const QSet<QString> keep(selected.cbegin(), selected.cend());
    ui->ListBox1->clear();
    ui->ListBox1->addItems(titles);
    for (int i = 0; i < ui->ListBox1->count(); ++i) {
        QListWidgetItem *item = ui->ListBox1->item(i);
        item->setSelected(keep.contains(item->text()));
    }
}

QStringList TfoAddPopup::selectedTitles() const
{
    QStringList titles;
    for (int i = 0; i < ui->ListBox1->count(); ++i) {
        const QListWidgetItem *item = ui->ListBox1->item(i);
        if (item->isSelected())
            titles.append(item->text());
    }
    return titles;
}

QStringList TfoAddPopup::chosenTitles() const
{
    TAddPopupAnswer answer;
    // The choice between the typed text and the ticked titles is made by TAddPopupAnswer::Chosen,
    // not here.
    answer.Accepted = true;
    answer.Text = ui->Edit1->text();
    answer.Ticked = selectedTitles();
    return answer.Chosen();
}

void TfoAddPopup::accept()
{
    // The first title without a literal ends the check; an empty result is accepted at once.
    for (const QString &title : chosenTitles()) {
        if (TSUtils::HasLiteral(title))
            continue;
        if (Sucker && Sucker->Windows)
            Sucker->Windows->showMessage(Strings::PatternTooWide);
        ui->Edit1->setFocus();
        return;
    }
    TSForm::accept();
}

void TfoAddPopup::showEvent(QShowEvent *event)
{
    TSForm::showEvent(event);
    m_refreshTimer->start();
    // To the front once, without staying above the browser afterwards.
    raise();
    activateWindow();
}

void TfoAddPopup::hideEvent(QHideEvent *event)
{
    // Stopped before the base hide, so no refresh runs for a hidden dialog.
    m_refreshTimer->stop();
    TSForm::hideEvent(event);
}

void TfoAddPopup::ListBox1Click(QListWidgetItem *item)
{
    if (item)
        ui->Edit1->setText(item->text());
}

void TfoAddPopup::ListBox1DblClick(QListWidgetItem *item)
{
    ListBox1Click(item);
    // Going through the OK button makes a double click pass the same literal check as a plain OK.
    ui->OkButton->click();
}
