/*
 * Builds banner-filter patterns from addresses and checks them before accepting. SetUrl runs the
 * address through CompactUrl and puts the result in the edit. accept refuses a non-blank pattern
 * that has no literal character and leaves the dialog open. Only when Tag() is 1 does it hand the
 * pattern to the controller's AddFilter.
 */
#include "ui/forms/addfilter.h"

#include "ui_addfilter.h"

#include "base/utils.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"

TfoAddFilter::TfoAddFilter(QWidget *parent)
    : TSForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfoAddFilter>())
{
    ui->setupUi(this);
    SetHelpPage(QStringLiteral("Main_AddFilter"));
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoAddFilter::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TfoAddFilter::~TfoAddFilter() = default;

QLineEdit *TfoAddFilter::Filter() const
{
    return ui->Filter;
}

QString TfoAddFilter::CompactUrl(const QString &address)
{
    const QChar star(QLatin1Char('*'));
    QString result;
    result.reserve(address.size());
    for (const QChar c : address) {
        const bool afterStar = result.endsWith(star);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (!afterStar)
                result += star;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('/')) {
            if (!afterStar)
                result += c;
        } else {
            result += c;
        }
    }
    // One left-to-right pass each, as a plain replace makes it.
    result.replace(QLatin1String("*/"), QLatin1String("*"));
    result.replace(QLatin1String("**"), QLatin1String("*"));
    return result;
}

void TfoAddFilter::SetUrl(const QString &address)
{
    ui->Filter->setText(CompactUrl(address));
}

void TfoAddFilter::accept()
{
    // Blanks alone are no pattern: nothing is added, and nothing to say.
    const QString pattern = ui->Filter->text().trimmed().isEmpty() ? QString() : ui->Filter->text();
    // An empty pattern skips this check, so with tag 1 AddFilter receives an empty string.
    if (!pattern.isEmpty() && !TSUtils::HasLiteral(pattern)) {
        if (Sucker && Sucker->Windows)
            Sucker->Windows->showMessage(Strings::PatternTooWide);
        ui->Filter->setFocus();
        return;
    }
    // With tag 0 the caller reads Filter() itself after the dialog ends.
    if (Tag() == 1 && Sucker)
        Sucker->AddFilter(pattern);
    TSForm::accept();
}
