/*
 * Implements the two ad-filtering pages of the options dialog and the prompts they use to get a
 * new pattern. The banner page copies its list and switch to and from the options, while the
 * pop-up page reads and writes the pop-up killer directly, both on ReadSettings and WriteSettings.
 * A pattern from a prompt is added only when it contains a literal character, except on the
 * address list. The prompts are std::function objects that can be replaced as a whole.
 */
#include "ui/forms/optionsblocking.h"

#include "core/options.h"
#include "core/services/popup.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/chooser.h"
#include "ui/forms/addfilter.h"
#include "ui/forms/optionspatterns.h"

#include "ui_optionsfilters.h"
#include "ui_optionspopups.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

// False on Cancel; on OK the text of the dialog's filter field goes out through pattern.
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

// Without a controller or window interface, a default-built answer is returned.
std::function<TAddPopupAnswer(QWidget *)> TOptionsBlockingDialogs::AskPopup = [](QWidget *) {
    return Sucker && Sucker->Windows ? Sucker->Windows->askAddPopup() : TAddPopupAnswer();
};

bool TOptionsBlockingDialogs::HasLiteral(const QString &pattern)
{
    // Whitespace counts like a wildcard here: "* ?" has no literal and gives false, while "*ad*"
    // has one and gives true.
    for (const QChar c : pattern)
        if (c != QLatin1Char('*') && c != QLatin1Char('?') && !c.isSpace())
            return true;
    return false;
}

// --- Banner filters ------------------------------------------------------------

TOptionsFiltersPage::TOptionsFiltersPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsFiltersPage>())
{
    ui->setupUi(this);
    ui->FilterPatterns->Setup(QStringLiteral("FilterBox"), true);
    ui->FilterPatterns->AddButton()->setObjectName(QStringLiteral("AddFilterButton"));
    ui->FilterPatterns->RemoveButton()->setObjectName(QStringLiteral("RemoveFilterButton"));
    // The panel follows the switch live. ReadSettings also sets the panel itself, since setChecked
    // emits toggled only when the state changes.
    connect(ui->AdFiltering, &QCheckBox::toggled, ui->FilterPanel, &QWidget::setEnabled);
    connect(ui->FilterPatterns, &TOptionsPatternList::addRequested, this, &TOptionsFiltersPage::AddFilterButtonClick);
}

TOptionsFiltersPage::~TOptionsFiltersPage() = default;

TOptionsPatternList *TOptionsFiltersPage::FilterBox() const
{
    return ui->FilterPatterns;
}

void TOptionsFiltersPage::ReadSettings(TOptions &options)
{
    ui->FilterPatterns->SetItems(options.Filters.items());
    ui->AdFiltering->setChecked(options.GetBool(optFiltering));
    ui->FilterPanel->setEnabled(ui->AdFiltering->isChecked());
}

void TOptionsFiltersPage::WriteSettings(TOptions &options)
{
    options.Filters.setItems(ui->FilterPatterns->Items());
    options.SetBool(optFiltering, ui->AdFiltering->isChecked());
}

void TOptionsFiltersPage::AddFilterButtonClick()
{
    QString pattern;
    // Nothing is added on Cancel or for a pattern made of wildcards alone.
    if (TOptionsBlockingDialogs::AskFilter(this, &pattern) && TOptionsBlockingDialogs::HasLiteral(pattern))
        ui->FilterPatterns->Add(pattern);
}

// --- Pop-up rules --------------------------------------------------------------

TOptionsPopupsPage::TOptionsPopupsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsPopupsPage>())
{
    ui->setupUi(this);
    ui->BannedUrlsPatterns->Setup(QStringLiteral("BannedUrls"), true);
    ui->BannedTitlesPatterns->Setup(QStringLiteral("BannedTitles"), true);
    connect(ui->BannedUrlsPatterns, &TOptionsPatternList::addRequested, this, &TOptionsPopupsPage::AddUrlClick);
    connect(ui->BannedTitlesPatterns, &TOptionsPatternList::addRequested, this, &TOptionsPopupsPage::AddTitleClick);
}

TOptionsPopupsPage::~TOptionsPopupsPage() = default;

TOptionsPatternList *TOptionsPopupsPage::BannedUrls() const
{
    return ui->BannedUrlsPatterns;
}

TOptionsPatternList *TOptionsPopupsPage::BannedTitles() const
{
    return ui->BannedTitlesPatterns;
}

void TOptionsPopupsPage::ReadSettings(TOptions &)
{
    // These settings live on the pop-up killer, not in the options passed in; without it the page
    // keeps its defaults.
    if (!Sucker || !Sucker->Popup)
        return;
    const TSPopup &popup = *Sucker->Popup;
    ui->KillExplorer->setChecked(popup.Explorer());
    ui->KillNetscape->setChecked(popup.Netscape());
    ui->KillOpera->setChecked(popup.Opera());
    ui->PopupHeuristic->setChecked(popup.Heuristic());
    ui->PopupScroll->setChecked(popup.ScrollLock());
    ui->BannedUrlsPatterns->SetItems(popup.Urls());
    ui->BannedTitlesPatterns->SetItems(popup.Titles());
}

void TOptionsPopupsPage::WriteSettings(TOptions &)
{
    // Without the pop-up killer nothing is written.
    if (!Sucker || !Sucker->Popup)
        return;
    TSPopup &popup = *Sucker->Popup;
    popup.SetExplorer(ui->KillExplorer->isChecked());
    popup.SetNetscape(ui->KillNetscape->isChecked());
    popup.SetOpera(ui->KillOpera->isChecked());
    popup.SetUrls(ui->BannedUrlsPatterns->Items());
    popup.SetTitles(ui->BannedTitlesPatterns->Items());
    popup.SetHeuristic(ui->PopupHeuristic->isChecked());
    popup.SetScrollLock(ui->PopupScroll->isChecked());
}

void TOptionsPopupsPage::AddUrlClick()
{
    QString url;
    // On OK the typed text is added as it stands.
    if (Chooser::current().inputText(this, Strings::AddBanUrl, Strings::AddBanUrlText, &url))
        ui->BannedUrlsPatterns->Add(url);
}

void TOptionsPopupsPage::AddTitleClick()
{
    const TAddPopupAnswer answer = TOptionsBlockingDialogs::AskPopup(this);
    // A cancelled prompt adds nothing.
    if (!answer.Accepted)
        return;
    // Several windows ticked, or nothing typed: the ticked titles.
    if (answer.Ticked.size() > 1 || answer.Text.trimmed().isEmpty()) {
        // Each ticked title is checked on its own; e.g. ticked "Ad" and "*" add only "Ad".
        for (const QString &title : answer.Ticked)
            if (TOptionsBlockingDialogs::HasLiteral(title))
                ui->BannedTitlesPatterns->Add(title);
    } else if (TOptionsBlockingDialogs::HasLiteral(answer.Text)) {
        // With one window or none ticked and text typed, the typed text alone is added and the
        // tick is not used.
        ui->BannedTitlesPatterns->Add(answer.Text);
    }
}
