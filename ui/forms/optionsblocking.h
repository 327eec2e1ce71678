#pragma once

#include "core/windowservices.h"
#include "ui/forms/optionspage.h"

#include <functional>

class TOptionsPatternList;
class QWidget;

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
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    TOptionsPatternList *FilterBox() const { return m_filters; }

private slots:
    void AddFilterButtonClick();

private:
    QCheckBox *m_filtering;
    QWidget *m_panel;
    TOptionsPatternList *m_filters;
};

// "Ads Filtering" / "Popups": the pop-up killer's browsers, addresses and
// titles.
class TOptionsPopupsPage : public TOptionsPage
{
    Q_OBJECT
public:
    explicit TOptionsPopupsPage(TfoOptions *owner);
    void ReadSettings(TOptions &options) override;
    void WriteSettings(TOptions &options) override;

    TOptionsPatternList *BannedUrls() const { return m_urls; }
    TOptionsPatternList *BannedTitles() const { return m_titles; }

private slots:
    void AddUrlClick();
    void AddTitleClick();

private:
    QCheckBox *m_explorer;
    QCheckBox *m_netscape;
    QCheckBox *m_opera;
    QCheckBox *m_heuristic;
    QCheckBox *m_scroll;
    TOptionsPatternList *m_urls;
    TOptionsPatternList *m_titles;
};
