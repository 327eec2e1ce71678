/*
 * Builds a download's properties window from a snapshot of its facts and hands an edited copy back
 * through the apply callback on OK. PartsOf turns missing byte ranges into the received and
 * missing parts the window lists. fill puts the facts into the widgets once. showStates redoes
 * only the texts taken from the plug-in's texts, so a language change can renew them without
 * filling again.
 */
#include "contract/downloadproperties.h"

#include "contract/downloadtexts.h"
#include "contract/hostcore.h"
#include "contract/sivanocore.h"
#include "contract/zrtranslator.h"
#include "ui_downloadproperties.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QLocale>

#include <algorithm>

// Clamps each missing range into the file, sorts the ranges, then walks from offset 0. It adds a
// received part for each gap before a hole and merges holes that overlap or touch. For size 100
// with missing (10, 20) and (25, -1), the holes are 10-30 and 25-100. That gives 0-9 received,
// then 10-29 missing, which the second hole extends to 10-99.
QList<TDownloadFacts::Part> TDownloadFacts::PartsOf(qint64 size, const QList<QPair<qint64, qint64>> &missing)
{
    QList<Part> parts;
    if (size <= 0)
        return parts;
    QList<QPair<qint64, qint64>> holes;
    for (const auto &range : missing) {
        const qint64 from = std::clamp<qint64>(range.first, 0, size);
        // Any negative length, not only -1, runs to the end; the end is held between the range's
        // start and the file size.
        const qint64 end = range.second < 0 ? size : std::clamp<qint64>(range.first + range.second, from, size);
        if (end > from)
            holes.append({from, end});
    }
    std::sort(holes.begin(), holes.end());
    qint64 at = 0;
    for (const auto &hole : holes) {
        // Holes that overlap are one.
        const qint64 from = std::max(hole.first, at);
        // A hole lying wholly inside those already taken adds nothing.
        if (hole.second <= from)
            continue;
        if (from > at)
            parts.append({at, from - 1, true});
        // A hole starting right after the last missing part extends that part instead of adding a
        // new one.
        if (!parts.isEmpty() && !parts.last().Received && parts.last().To == from - 1)
            parts.last().To = hole.second - 1;
        else
            parts.append({from, hole.second - 1, false});
        at = hole.second;
    }
    if (at < size)
        parts.append({at, size - 1, true});
    return parts;
}

TfoDownloadProperties::TfoDownloadProperties(const TDownloadFacts &facts, const TDownloadTexts &texts, Apply apply,
                                             QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfoDownloadProperties>())
    , m_facts(facts)
    , m_texts(texts)
    , m_apply(std::move(apply))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    translate();
    fill(facts);
    // F1: the assistant's tour of the window, or the manual's page for it.
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, [this] {
        if (TSivanoCore *host = HostCore::find())
            host->ExecAgent(TShortText(HelpPage), this);
    });
}

void TfoDownloadProperties::translate()
{
    // No language file means the built-in English the form already shows.
    if (m_texts.LanguageFile().isEmpty())
        return;
    ZrTranslator translator;
    if (translator.LoadFromFile(m_texts.LanguageFile()))
        translator.Translate(this);
}

void TfoDownloadProperties::showStates()
{
    QString status = m_texts.StatusName(m_facts.Status);
    if (!m_facts.Reason.isEmpty())
        status += QStringLiteral(": ") + m_facts.Reason;
    ui->txStatus->setText(status);
    // Column 2, the state, is the only column that depends on the language; fill made the rows.
    for (int i = 0; i < ui->lvParts->topLevelItemCount() && i < m_facts.Parts.size(); ++i)
        ui->lvParts->topLevelItem(i)->setText(2, m_facts.Parts.at(i).Received ? m_texts.PartReceived
                                                                                : m_texts.PartMissing);
}

void TfoDownloadProperties::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The form's own English first, so that a language file without one of
    // the captions leaves it English rather than in the language before.
    ui->retranslateUi(this);
    translate();
    // The status and the parts' states come from m_texts, not the form, so retranslateUi alone
    // does not renew them.
    showStates();
}

void TfoDownloadProperties::Open(QPointer<TfoDownloadProperties> &window,
                                 const std::function<TDownloadFacts()> &facts, const TDownloadTexts &texts,
                                 Apply apply)
{
    // facts is called only when a new window is made, so a window brought to the front keeps the
    // facts it opened with.
    if (window && window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    window = new TfoDownloadProperties(facts(), texts, std::move(apply));
    window->show();
}

TfoDownloadProperties::~TfoDownloadProperties() = default;

void TfoDownloadProperties::fill(const TDownloadFacts &facts)
{
    const QLocale locale;
    ui->edUrl->setText(facts.Url);
    ui->edUrl->setCursorPosition(0);
    ui->edReferer->setText(facts.Referer);
    ui->lblReferer->setVisible(facts.WithReferer);
    ui->edReferer->setVisible(facts.WithReferer);
    ui->edFile->setText(facts.FileName);
    ui->edFile->setReadOnly(facts.FileFixed);
    // A size of -1, not yet known, shows as a question mark.
    ui->txSize->setText(facts.Size >= 0 ? locale.toString(facts.Size) : QStringLiteral("?"));
    ui->txReceived->setText(locale.toString(facts.Received));
    const auto date = [&locale](const QDateTime &when) {
        return when.isValid() ? locale.toString(when, QLocale::ShortFormat) : QStringLiteral("-");
    };
    ui->txServerDate->setText(date(facts.ServerDate));
    ui->txFileDate->setText(date(facts.FileDate));
    ui->edUser->setText(facts.User);
    ui->edPassword->setText(facts.Password);
    ui->cbPriority->setCurrentIndex(TDownloadFacts::ShownPriority(facts.Priority));

    // A protocol that fetches in one piece has no thread count and no parts list. Both are hidden,
    // and adjustSize below shrinks the window to what stays.
    const bool parted = facts.ThreadsCount > 0;
    ui->lblThreads->setVisible(parted);
    ui->seThreads->setVisible(parted);
    if (parted)
        ui->seThreads->setValue(facts.ThreadsCount);
    const bool retries = facts.Retries >= 0;
    ui->lblRetries->setVisible(retries);
    ui->seRetries->setVisible(retries);
    if (retries)
        ui->seRetries->setValue(facts.Retries);

    ui->lblParts->setVisible(parted);
    ui->lvParts->setVisible(parted);
    for (const TDownloadFacts::Part &part : facts.Parts) {
        auto *row = new QTreeWidgetItem(ui->lvParts);
        row->setText(0, locale.toString(part.From));
        row->setText(1, locale.toString(part.To));
        row->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    showStates();
    ui->lvParts->resizeColumnToContents(0);
    ui->lvParts->resizeColumnToContents(1);
    if (!parted)
        adjustSize();
    ui->edFile->setFocus();
}

TDownloadFacts TfoDownloadProperties::Edited() const
{
    // Starts from a copy of the facts, so fields the window cannot edit pass through unchanged.
    // The password is taken as typed, not trimmed.
    TDownloadFacts edited = m_facts;
    edited.Referer = ui->edReferer->text().trimmed();
    if (!m_facts.FileFixed)
        edited.FileName = ui->edFile->text().trimmed();
    edited.User = ui->edUser->text();
    edited.Password = ui->edPassword->text();
    // A stored value the list has no entry for stays unless another is picked.
    const int picked = ui->cbPriority->currentIndex();
    // A stored 100 shows as index 3: leaving it there keeps 100, and picking 4 stores 4.
    if (picked >= 0 && picked != TDownloadFacts::ShownPriority(m_facts.Priority))
        edited.Priority = quint8(picked);
    if (m_facts.ThreadsCount > 0)
        edited.ThreadsCount = ui->seThreads->value();
    if (m_facts.Retries >= 0)
        edited.Retries = ui->seRetries->value();
    return edited;
}

void TfoDownloadProperties::accept()
{
    // Edited reads the widgets, so it runs before the dialog is accepted and closes.
    if (m_apply)
        m_apply(Edited());
    QDialog::accept();
}
