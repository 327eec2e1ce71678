#include "ui/forms/optionsblocking.h"

#include "core/options.h"
#include "core/services/popup.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/chooser.h"
#include "ui/forms/addfilter.h"
#include "ui/forms/optionspatterns.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::function<bool(QWidget *, QString *)> TOptionsBlockingDialogs::AskFilter = [](QWidget *parent, QString *pattern) {
    // The modal use: the dialog only ends with the user's answer and leaves
    // adding the pattern to the page.
    TfoAddFilter dialog(parent);
    dialog.SetTag(0);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *pattern = dialog.Filter()->text();
    return true;
};

std::function<TAddPopupAnswer(QWidget *)> TOptionsBlockingDialogs::AskPopup = [](QWidget *) {
    return Sucker && Sucker->Windows ? Sucker->Windows->askAddPopup() : TAddPopupAnswer();
};

bool TOptionsBlockingDialogs::HasLiteral(const QString &pattern)
{
    for (const QChar c : pattern)
        if (c != QLatin1Char('*') && c != QLatin1Char('?') && !c.isSpace())
            return true;
    return false;
}

// --- Banner filters ------------------------------------------------------------

TOptionsFiltersPage::TOptionsFiltersPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Filters"))
{
    QGroupBox *g = addGroup(tr("Filters "));
    m_filtering = addCheck(g, QStringLiteral("AdFiltering"), tr("&Enable ad filtering"));
    m_panel = new QWidget(g);
    m_panel->setObjectName(QStringLiteral("FilterPanel"));
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *intro = new QLabel(tr("This is a list of patterns you want Sivano to search for and to block. This way, you "
                                "will save your bandwith and remove some banners. It applies to the addresses your "
                                "browser hands to Sivano."),
                             m_panel);
    intro->setWordWrap(true);
    panel->addWidget(intro);
    m_filters = new TOptionsPatternList(QStringLiteral("FilterBox"), true, m_panel);
    m_filters->AddButton()->setObjectName(QStringLiteral("AddFilterButton"));
    m_filters->RemoveButton()->setObjectName(QStringLiteral("RemoveFilterButton"));
    panel->addWidget(m_filters);
    panel->addWidget(new QLabel(tr("You can use * as wildcard in your filters."), m_panel));
    groupLayout(g)->addWidget(m_panel);
    connect(m_filtering, &QCheckBox::toggled, m_panel, &QWidget::setEnabled);
    connect(m_filters, &TOptionsPatternList::addRequested, this, &TOptionsFiltersPage::AddFilterButtonClick);
}

void TOptionsFiltersPage::ReadSettings(TOptions &options)
{
    m_filters->SetItems(options.Filters.items());
    m_filtering->setChecked(options.GetBool(optFiltering));
    m_panel->setEnabled(m_filtering->isChecked());
}

void TOptionsFiltersPage::WriteSettings(TOptions &options)
{
    options.Filters.setItems(m_filters->Items());
    options.SetBool(optFiltering, m_filtering->isChecked());
}

void TOptionsFiltersPage::AddFilterButtonClick()
{
    QString pattern;
    if (TOptionsBlockingDialogs::AskFilter(this, &pattern) && TOptionsBlockingDialogs::HasLiteral(pattern))
        m_filters->Add(pattern);
}

// --- Pop-up rules --------------------------------------------------------------

TOptionsPopupsPage::TOptionsPopupsPage(TfoOptions *owner)
    : TOptionsPage(owner, QStringLiteral("Popups"))
{
    QGroupBox *g = addGroup(tr("Popups "));
    m_explorer = addCheck(g, QStringLiteral("KillExplorer"), tr("Kill popups for Chromium, Chrome, Epiphany, Falkon and Konqueror"));
    m_netscape = addCheck(g, QStringLiteral("KillNetscape"), tr("Kill popups for Netscape Navigator"));
    m_opera = addCheck(g, QStringLiteral("KillOpera"), tr("Kill popups for Opera"));
    m_heuristic = addCheck(g, QStringLiteral("PopupHeuristic"), tr("&Heuristic Mode"));
    m_scroll = addCheck(g, QStringLiteral("PopupScroll"), tr("Do not kill popups if scrolllock is active"));
    QGroupBox *u = addGroup(tr("Banned URLs (Explorer only) "));
    m_urls = new TOptionsPatternList(QStringLiteral("BannedUrls"), true, u);
    groupLayout(u)->addWidget(m_urls);
    QGroupBox *t = addGroup(tr("Banned Titles "));
    m_titles = new TOptionsPatternList(QStringLiteral("BannedTitles"), true, t);
    groupLayout(t)->addWidget(m_titles);
    connect(m_urls, &TOptionsPatternList::addRequested, this, &TOptionsPopupsPage::AddUrlClick);
    connect(m_titles, &TOptionsPatternList::addRequested, this, &TOptionsPopupsPage::AddTitleClick);
}

void TOptionsPopupsPage::ReadSettings(TOptions &)
{
    if (!Sucker || !Sucker->Popup)
        return;
    const TSPopup &popup = *Sucker->Popup;
    m_explorer->setChecked(popup.Explorer());
    m_netscape->setChecked(popup.Netscape());
    m_opera->setChecked(popup.Opera());
    m_heuristic->setChecked(popup.Heuristic());
    m_scroll->setChecked(popup.ScrollLock());
    m_urls->SetItems(popup.Urls());
    m_titles->SetItems(popup.Titles());
}

void TOptionsPopupsPage::WriteSettings(TOptions &)
{
    if (!Sucker || !Sucker->Popup)
        return;
    TSPopup &popup = *Sucker->Popup;
    popup.SetExplorer(m_explorer->isChecked());
    popup.SetNetscape(m_netscape->isChecked());
    popup.SetOpera(m_opera->isChecked());
    popup.SetUrls(m_urls->Items());
    popup.SetTitles(m_titles->Items());
    popup.SetHeuristic(m_heuristic->isChecked());
    popup.SetScrollLock(m_scroll->isChecked());
}

void TOptionsPopupsPage::AddUrlClick()
{
    QString url;
    if (Chooser::current().inputText(this, Strings::AddBanUrl, Strings::AddBanUrlText, &url))
        m_urls->Add(url);
}

void TOptionsPopupsPage::AddTitleClick()
{
    const TAddPopupAnswer answer = TOptionsBlockingDialogs::AskPopup(this);
    if (!answer.Accepted)
        return;
    // Several windows ticked, or nothing typed: the ticked titles.
    if (answer.Ticked.size() > 1 || answer.Text.trimmed().isEmpty()) {
        for (const QString &title : answer.Ticked)
            if (TOptionsBlockingDialogs::HasLiteral(title))
                m_titles->Add(title);
    } else if (TOptionsBlockingDialogs::HasLiteral(answer.Text)) {
        m_titles->Add(answer.Text);
    }
}
