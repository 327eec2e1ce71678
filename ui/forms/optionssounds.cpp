/*
 * Edits the wave file attached to each of the five events, one tree row per event, and stores the
 * paths in the controller's Sounds XML element. Each row holds the event's caption in column 0,
 * its path in column 1 and its key under KeyRole, so the keys and not the translated captions link
 * rows to XML children. ReadSettings fills the paths from the element and WriteSettings writes
 * them back, each beside the base class's option handling. Every edit ends in SoundsListChange,
 * which keeps the Clear, Browse and Preview buttons in step with the current row.
 */
#include "ui/forms/optionssounds.h"

#include "base/xmldocument.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "platform/soundplayer.h"
#include "ui/chooser.h"

#include "ui_optionssounds.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Column 0 shows the event's caption; column 1 holds the full path of its wave file.
constexpr int FileColumn = 1;
constexpr int KeyRole = Qt::UserRole;
} // namespace

// The order must match eventCaptions, since the constructor and changeEvent pair the two lists by
// index.
const QStringList TOptionsSoundsPage::EventKeys = {QStringLiteral("DownAdded"), QStringLiteral("DownComplete"),
                                                   QStringLiteral("DownFailed"), QStringLiteral("ProjComplete"),
                                                   QStringLiteral("PopupKilled")};

namespace {

// The events are named by the program's messages, in the order of the rows.
QStringList eventCaptions()
{
    return {Strings::DownAdded, Strings::DownComplete, Strings::DownFailed, Strings::ProjComplete,
            Strings::PopupKilled};
}

} // namespace

TOptionsSoundsPage::TOptionsSoundsPage(TfoOptions *owner)
    : TOptionsPage(owner)
    , ui(std::make_unique<Ui::TOptionsSoundsPage>())
{
    ui->setupUi(this);
    // The caption column fits its text; the path column takes the rest.
    ui->SoundsList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    const QStringList captions = eventCaptions();
    for (int i = 0; i < EventKeys.size(); ++i) {
        auto *row = new QTreeWidgetItem(ui->SoundsList, {captions[i], QString()});
        // The key stays fixed under KeyRole while the caption may be retranslated.
        row->setData(0, KeyRole, EventKeys[i]);
    }
    bindOption(ui->ProjectSound, optProjectSound);
    bindOption(ui->NoSound, optNoSound);

    connect(ui->SoundsList, &QTreeWidget::currentItemChanged, this, &TOptionsSoundsPage::SoundsListChange);
    connect(ui->SoundsList, &QTreeWidget::itemDoubleClicked, this, &TOptionsSoundsPage::PreviewClick);
    connect(ui->SoundClear, &QPushButton::clicked, this, &TOptionsSoundsPage::ClearClick);
    connect(ui->SoundPreview, &QPushButton::clicked, this, &TOptionsSoundsPage::PreviewClick);
    connect(ui->SoundBrowse, &QPushButton::clicked, this, &TOptionsSoundsPage::BrowseClick);
    // No row is current yet, so this first call disables all three buttons.
    SoundsListChange();
}

TOptionsSoundsPage::~TOptionsSoundsPage() = default;

QTreeWidget *TOptionsSoundsPage::SoundsList() const
{
    return ui->SoundsList;
}

QString TOptionsSoundsPage::rowFile(const QTreeWidgetItem *row) const
{
    // A null row, meaning no current item, gives an empty path.
    return row ? row->text(FileColumn) : QString();
}

void TOptionsSoundsPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    // With no controller or no Sounds element every row is cleared; a key with no child element
    // likewise gives an empty path.
    const XmlElement *sounds = Sucker ? Sucker->Sounds.get() : nullptr;
    for (int i = 0; i < ui->SoundsList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = ui->SoundsList->topLevelItem(i);
        const XmlElement *sound = sounds ? sounds->child(row->data(0, KeyRole).toString()) : nullptr;
        row->setText(FileColumn, sound ? sound->value() : QString());
    }
    SoundsListChange();
}

void TOptionsSoundsPage::WriteSettings(TOptions &options)
{
    // With no Sounds element the edited paths are not stored, though the base options still are.
    if (Sucker && Sucker->Sounds) {
        for (int i = 0; i < ui->SoundsList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = ui->SoundsList->topLevelItem(i);
            const QString key = row->data(0, KeyRole).toString();
            // A cleared row writes an empty value rather than removing the child, and a key with
            // no child gets a new one.
            if (XmlElement *sound = Sucker->Sounds->child(key))
                sound->setValue(rowFile(row));
            else
                Sucker->Sounds->addChild(key, rowFile(row));
        }
    }
    TOptionsPage::WriteSettings(options);
}

void TOptionsSoundsPage::SoundsListChange()
{
    const QTreeWidgetItem *row = ui->SoundsList->currentItem();
    ui->SoundClear->setEnabled(row != nullptr);
    ui->SoundBrowse->setEnabled(row != nullptr);
    const QString file = rowFile(row);
    // Preview needs a path that names an existing regular file; a path left over from a deleted
    // file keeps the button disabled.
    ui->SoundPreview->setEnabled(!file.isEmpty() && QFileInfo(file).isFile());
}

void TOptionsSoundsPage::ClearClick()
{
    if (QTreeWidgetItem *row = ui->SoundsList->currentItem()) {
        row->setText(FileColumn, QString());
        SoundsListChange();
    }
}

void TOptionsSoundsPage::PreviewClick()
{
    const QString file = rowFile(ui->SoundsList->currentItem());
    // A double-click reaches here too, so the same checks as the Preview button's are repeated.
    if (file.isEmpty() || !QFileInfo(file).isFile() || !Sucker || !Sucker->WavePlayer)
        return;
    // The player is stopped before each play, so clicking Preview again starts the file from a
    // stopped player.
    Sucker->WavePlayer->stop();
    Sucker->WavePlayer->play(file);
}

void TOptionsSoundsPage::BrowseClick()
{
    QTreeWidgetItem *row = ui->SoundsList->currentItem();
    if (!row)
        return;
    FileRequest request;
    request.Filters = {FileRequest::Filter(Strings::TypeWav, QLatin1StringView("*.wav"))};
    request.DefaultSuffix = QStringLiteral("wav");
    const QFileInfo current(rowFile(row));
    // An empty path leaves Folder and FileName unset; otherwise the dialog opens in that file's
    // folder with its name chosen.
    if (!rowFile(row).isEmpty()) {
        request.Folder = current.absolutePath();
        request.FileName = current.fileName();
    }
    const QString file = Chooser::current().openFile(this, request);
    // A cancelled dialog gives an empty string and leaves the row as it was.
    if (file.isEmpty())
        return;
    row->setText(FileColumn, file);
    SoundsListChange();
}

void TOptionsSoundsPage::changeEvent(QEvent *event)
{
    TOptionsPage::changeEvent(event);
    // Only a language change matters; the keys under KeyRole are untouched, so stored paths stay
    // matched.
    if (event->type() != QEvent::LanguageChange)
        return;
    const QStringList captions = eventCaptions();
    // Bounded by both counts, so a mismatch between rows and captions cannot read past either.
    for (int i = 0; i < ui->SoundsList->topLevelItemCount() && i < captions.size(); ++i)
        ui->SoundsList->topLevelItem(i)->setText(0, captions.at(i));
}
