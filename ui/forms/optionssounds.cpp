#include "ui/forms/optionssounds.h"

#include "base/xmldocument.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "platform/soundplayer.h"
#include "ui/chooser.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr int FileColumn = 1;
constexpr int KeyRole = Qt::UserRole;
} // namespace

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
    : TOptionsPage(owner, QStringLiteral("Sounds"))
{
    QGroupBox *g = addGroup(tr("Sounds "));
    m_list = new QTreeWidget(g);
    m_list->setObjectName(QStringLiteral("SoundsList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({tr("Event"), tr("File")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    const QStringList captions = eventCaptions();
    for (int i = 0; i < EventKeys.size(); ++i) {
        auto *row = new QTreeWidgetItem(m_list, {captions[i], QString()});
        row->setData(0, KeyRole, EventKeys[i]);
    }
    groupLayout(g)->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    m_clear = new QPushButton(tr("&Clear"), g);
    m_clear->setObjectName(QStringLiteral("SoundClear"));
    m_preview = new QPushButton(tr("&Preview"), g);
    m_preview->setObjectName(QStringLiteral("SoundPreview"));
    m_browse = new QPushButton(tr("&Browse..."), g);
    m_browse->setObjectName(QStringLiteral("SoundBrowse"));
    buttons->addStretch();
    buttons->addWidget(m_clear);
    buttons->addWidget(m_preview);
    buttons->addWidget(m_browse);
    groupLayout(g)->addLayout(buttons);
    QGroupBox *o = addGroup(tr("Sound Options "));
    addOptionCheck(o, QStringLiteral("ProjectSound"), tr("&Do not play sound for project downloads"), optProjectSound);
    addOptionCheck(o, QStringLiteral("NoSound"), tr("Do &not play any sound"), optNoSound);

    connect(m_list, &QTreeWidget::currentItemChanged, this, &TOptionsSoundsPage::SoundsListChange);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TOptionsSoundsPage::PreviewClick);
    connect(m_clear, &QPushButton::clicked, this, &TOptionsSoundsPage::ClearClick);
    connect(m_preview, &QPushButton::clicked, this, &TOptionsSoundsPage::PreviewClick);
    connect(m_browse, &QPushButton::clicked, this, &TOptionsSoundsPage::BrowseClick);
    SoundsListChange();
}

QString TOptionsSoundsPage::rowFile(const QTreeWidgetItem *row) const
{
    return row ? row->text(FileColumn) : QString();
}

void TOptionsSoundsPage::ReadSettings(TOptions &options)
{
    TOptionsPage::ReadSettings(options);
    const XmlElement *sounds = Sucker ? Sucker->Sounds.get() : nullptr;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_list->topLevelItem(i);
        const XmlElement *sound = sounds ? sounds->child(row->data(0, KeyRole).toString()) : nullptr;
        row->setText(FileColumn, sound ? sound->value() : QString());
    }
    SoundsListChange();
}

void TOptionsSoundsPage::WriteSettings(TOptions &options)
{
    if (Sucker && Sucker->Sounds) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = m_list->topLevelItem(i);
            const QString key = row->data(0, KeyRole).toString();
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
    const QTreeWidgetItem *row = m_list->currentItem();
    m_clear->setEnabled(row != nullptr);
    m_browse->setEnabled(row != nullptr);
    const QString file = rowFile(row);
    m_preview->setEnabled(!file.isEmpty() && QFileInfo(file).isFile());
}

void TOptionsSoundsPage::ClearClick()
{
    if (QTreeWidgetItem *row = m_list->currentItem()) {
        row->setText(FileColumn, QString());
        SoundsListChange();
    }
}

void TOptionsSoundsPage::PreviewClick()
{
    const QString file = rowFile(m_list->currentItem());
    if (file.isEmpty() || !QFileInfo(file).isFile() || !Sucker || !Sucker->WavePlayer)
        return;
    Sucker->WavePlayer->stop();
    Sucker->WavePlayer->play(file);
}

void TOptionsSoundsPage::BrowseClick()
{
    QTreeWidgetItem *row = m_list->currentItem();
    if (!row)
        return;
    FileRequest request;
    request.Filters = {tr("Wav Files (*.wav)")};
    request.DefaultSuffix = QStringLiteral("wav");
    const QFileInfo current(rowFile(row));
    if (!rowFile(row).isEmpty()) {
        request.Folder = current.absolutePath();
        request.FileName = current.fileName();
    }
    const QString file = Chooser::current().openFile(this, request);
    if (file.isEmpty())
        return;
    row->setText(FileColumn, file);
    SoundsListChange();
}

void TOptionsSoundsPage::changeEvent(QEvent *event)
{
    TOptionsPage::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    const QStringList captions = eventCaptions();
    for (int i = 0; i < m_list->topLevelItemCount() && i < captions.size(); ++i)
        m_list->topLevelItem(i)->setText(0, captions.at(i));
}
