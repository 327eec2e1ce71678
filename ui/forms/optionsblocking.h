#pragma once

#include "core/windowservices.h"
#include "ui/forms/optionspage.h"

#include <functional>
#include <memory>

class TOptionsPatternList;
class QWidget;

namespace Ui {
class TOptionsFiltersPage;
class TOptionsPopupsPage;
}

// The dialogs the blocking pages ask for a new pattern with: the add-filter
// dialog in its modal use, and the add-pop-up-rule dialog through the window
// interface. Tests replace them to answer without a window.
struct TOptionsBlockingDialogs
{
    // True on OK, with the pattern typed.
    static std::function<bool(QWidget *parent, QString *pattern)> AskFilter;
    static std::function<TAddPopupAnswer(QWidget *parent)> AskPopup;

    // A pattern made of wildcards alone would match everything.
    static bool HasLiteral(const QString &pattern);
};

// "Ads Filtering" / "Banners": the banner filters and their switch.
class TOptionsFiltersPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsFiltersPage(TfoOptions *owner);
    ~TOptionsFiltersPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    TOptionsPatternList *FilterBox() const;

private slots:
    void AddFilterButtonClick();

private:
    std::unique_ptr<Ui::TOptionsFiltersPage> ui;
};

// "Ads Filtering" / "Popups": the pop-up killer's browsers, addresses and
// titles.
class TOptionsPopupsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsPopupsPage(TfoOptions *owner);
    ~TOptionsPopupsPage() override;
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    TOptionsPatternList *BannedUrls() const;
    TOptionsPatternList *BannedTitles() const;

private slots:
    void AddUrlClick();
    void AddTitleClick();

private:
    std::unique_ptr<Ui::TOptionsPopupsPage> ui;
};
