/*
 * Edits the history categories through a dialog that works on copies. The constructor clones each
 * category into m_categories beside the list rows, and the field signals write straight into the
 * selected copy. Add and Remove change only the copies, and removed ids are remembered. Nothing
 * reaches Sucker->HistoryCats until accept, which deletes the removed ids and then writes each
 * copy over the category with its id, or into a new one; Cancel drops every change. m_filling
 * keeps ListBox1Click's own filling of the fields from writing back.
 */
#include "ui/forms/categories.h"

#include "ui_categories.h"

#include "core/engine/historycats.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/chooser.h"

#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>

namespace {

// The extension list every new category starts with.
const QLatin1String NewExtensions(".abc,.def,.ghi");

} // namespace

TfoCategories::TfoCategories(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoCategories>())
{
    ui->setupUi(this);
    SetHelpPage(QStringLiteral("Main_Categories"));
    const QStringList pictures = {QStringLiteral("Pictures (*.png *.bmp *.ico *.jpg *.jpeg)"),
                                  QStringLiteral("All Files (*)")};
    // An icon is picked with the box, which shows it at once.
    ui->BUImageBox1->lineEdit()->setReadOnly(true);
    ui->BUImageBox2->lineEdit()->setReadOnly(true);
    ui->BUImageBox1->setFilters(pictures);
    ui->BUImageBox2->setFilters(pictures);
    ui->BUImageBox1->setCaption(ui->SmallLabel->text());
    ui->BUImageBox2->setCaption(ui->LargeLabel->text());
    // The directory box picks folders, not files.
    ui->BUDirectoryBox1->setMode(FileEdit::Folder);
    ui->BUDirectoryBox1->setCaption(ui->DirectoryLabel->text());

    if (Sucker && Sucker->HistoryCats) {
        const TSHistoryCats &cats = *Sucker->HistoryCats;
        for (int i = 0; i < cats.Count(); ++i) {
            const TSHistoryCategory *category = cats.GetItem(i);
            if (!category)
                continue;
            // A copy, so edits reach the live category only through accept. Null entries are
            // skipped, which can leave fewer rows than cats.Count().
            auto copy = std::make_unique<TSHistoryCategory>();
            copy->Assign(*category);
            ui->ListBox1->addItem(copy->Name);
            m_categories.push_back(std::move(copy));
        }
    }

    // The list row and the m_categories index stay equal; selection, Add and Remove rely on that.
    connect(ui->ListBox1, &QListWidget::currentRowChanged, this, &TfoCategories::ListBox1Click);
    connect(ui->AddButton, &QPushButton::clicked, this, &TfoCategories::AddButtonClick);
    connect(ui->RemoveButton, &QPushButton::clicked, this, &TfoCategories::RemoveButtonClick);
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoCategories::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AutoCheck, &QCheckBox::toggled, this, [this](bool on) {
        // m_filling stops the setText calls in ListBox1Click from writing the shown values back
        // into the copy.
        if (TSHistoryCategory *category = SelectedCategory(); category && !m_filling)
            category->Auto = on;
    });
    connect(ui->Edit2, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (TSHistoryCategory *category = SelectedCategory(); category && !m_filling)
            category->Extensions = text;
    });
    connect(ui->BUDirectoryBox1, &FileEdit::textChanged, this, [this](const QString &text) {
        if (TSHistoryCategory *category = SelectedCategory(); category && !m_filling)
            category->Dir = text;
    });
    // Icons are set only through the chooser, so these handlers need no m_filling check.
    connect(ui->BUImageBox1, &FileEdit::fileChosen, this, &TfoCategories::SmallIconChosen);
    connect(ui->BUImageBox2, &FileEdit::fileChosen, this, &TfoCategories::LargeIconChosen);
    // Fills the fields for no selection, which disables the edit group and Remove.
    ListBox1Click();
}

TfoCategories::~TfoCategories() = default;

bool TfoCategories::EditCategories(QWidget *parent)
{
    TfoCategories dialog(parent);
    // True only when the user left with OK, after the changes were stored.
    return dialog.exec() == QDialog::Accepted;
}

const TSHistoryCategory *TfoCategories::Category(int index) const
{
    // Null for any index outside 0 to CategoryCount()-1.
    return index >= 0 && index < CategoryCount() ? m_categories.at(size_t(index)).get() : nullptr;
}

TSHistoryCategory *TfoCategories::SelectedCategory() const
{
    const int row = ui->ListBox1->currentRow();
    return row >= 0 && row < CategoryCount() ? m_categories.at(size_t(row)).get() : nullptr;
}

void TfoCategories::ListBox1Click()
{
    const TSHistoryCategory *category = SelectedCategory();
    ui->EditGroup->setEnabled(category != nullptr);
    ui->RemoveButton->setEnabled(category != nullptr);
    m_filling = true;
    ui->Edit1->setText(category ? category->Name : QString());
    ui->BUDirectoryBox1->setText(category ? category->GetDir() : QString());
    // An unset icon shows an empty box rather than whatever GetSmallIcon or GetLargeIcon returns
    // for it.
    ui->BUImageBox1->setText(category && !category->Small.isEmpty() ? category->GetSmallIcon() : QString());
    ui->BUImageBox2->setText(category && !category->Large.isEmpty() ? category->GetLargeIcon() : QString());
    ShowPreview(ui->Image1, ui->BUImageBox1->text());
    ShowPreview(ui->Image2, ui->BUImageBox2->text());
    ui->AutoCheck->setChecked(category && category->Auto);
    ui->Edit2->setText(category ? category->Extensions : QString());
    m_filling = false;
}

void TfoCategories::ShowPreview(QLabel *image, const QString &fileName)
{
    image->clear();
    // The label is cleared first, so a missing, non-file or unreadable picture shows nothing.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    const QImage picture(fileName);
    if (picture.isNull())
        return;
    // Scaled to fit the label's maximum size while keeping its proportions.
    image->setPixmap(QPixmap::fromImage(
        picture.scaled(image->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfoCategories::SmallIconChosen(const QString &fileName)
{
    ShowPreview(ui->Image1, fileName);
    if (TSHistoryCategory *category = SelectedCategory())
        category->Small = fileName;
}

void TfoCategories::LargeIconChosen(const QString &fileName)
{
    ShowPreview(ui->Image2, fileName);
    if (TSHistoryCategory *category = SelectedCategory())
        category->Large = fileName;
}

void TfoCategories::AddButtonClick()
{
    QString name;
    if (!Chooser::current().inputText(this, Strings::CatNameTitle, Strings::CatNameText, &name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    // Neither a stored id nor one given out in this dialog: OK would
    // otherwise write the new category over another.
    QSet<qint32> taken(m_removed.cbegin(), m_removed.cend());
    for (const auto &copy : m_categories)
        taken.insert(copy->Id);
    auto category = std::make_unique<TSHistoryCategory>();
    // Without HistoryCats, the id falls back to one past the number of taken ids.
    category->Id = Sucker && Sucker->HistoryCats ? Sucker->HistoryCats->freshId(taken) : qint32(taken.size() + 1);
    category->Name = name;
    category->Extensions = NewExtensions;
    ui->ListBox1->addItem(category->Name);
    m_categories.push_back(std::move(category));
    // The new row becomes current, and its fields are shown.
    ui->ListBox1->setCurrentRow(CategoryCount() - 1);
    ListBox1Click();
}

void TfoCategories::RemoveButtonClick()
{
    const int row = ui->ListBox1->currentRow();
    if (row < 0 || row >= CategoryCount())
        return;
    // The id is kept for accept and stays taken for any later Add.
    m_removed.append(m_categories.at(size_t(row))->Id);
    // Row and copy go together, keeping the list and the vector aligned. ListBox1Click then shows
    // whichever row is current afterwards.
    m_filling = true;
    delete ui->ListBox1->takeItem(row);
    m_categories.erase(m_categories.begin() + row);
    m_filling = false;
    ListBox1Click();
}

void TfoCategories::accept()
{
    if (Sucker && Sucker->HistoryCats) {
        TSHistoryCats &cats = *Sucker->HistoryCats;
        // Removed ids are deleted first. Then each copy updates the category that has its id, or a
        // newly added one when none has it yet.
        for (qint32 id : m_removed)
            cats.Delete(id);
        for (const auto &copy : m_categories) {
            TSHistoryCategory *category = cats.FindById(copy->Id);
            if (!category)
                category = cats.Add();
            category->Assign(*copy);
        }
    }
    // Closes with Accepted, so EditCategories returns true.
    TSForm::accept();
}
