/*
 * Keeps one Chooser in a function-local static made on first use, and every file, folder and text
 * box is asked through it; install swaps it and hands back the previous one. Open and save boxes
 * share one helper that fills a QFileDialog from a FileRequest and writes the chosen filter back
 * into it.
 */
#include "ui/chooser.h"

#include "ui/forms/sform.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>

namespace {

std::unique_ptr<Chooser> &installed()
{
    static std::unique_ptr<Chooser> chooser = std::make_unique<Chooser>();
    return chooser;
}

QString runFileDialog(QWidget *parent, FileRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.Caption, request.Folder);
    dialog.setAcceptMode(mode);
    // Open boxes accept only existing files; save boxes accept any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.Filters.isEmpty()) {
        dialog.setNameFilters(request.Filters);
        // An out-of-range FilterIndex leaves the dialog's own default filter.
        if (request.FilterIndex >= 0 && request.FilterIndex < request.Filters.size())
            dialog.selectNameFilter(request.Filters.at(request.FilterIndex));
    }
    if (!request.DefaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.DefaultSuffix);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // FilterIndex changes only when the selected filter is one of Filters.
    const int index = int(request.Filters.indexOf(dialog.selectedNameFilter()));
    if (index >= 0)
        request.FilterIndex = index;
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString FileRequest::Filter(const QString &name, QLatin1StringView patterns)
{
    return name + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

Chooser::~Chooser() = default;

QString Chooser::openFile(QWidget *parent, FileRequest &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString Chooser::saveFile(QWidget *parent, FileRequest &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

QString Chooser::folder(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool Chooser::inputText(QWidget *parent, const QString &caption, const QString &prompt, QString *text)
{
    // Held by QPointer because the dialog goes with its parent if the parent is destroyed while
    // exec runs; ok is then false and *text is untouched.
    QPointer<QInputDialog> dialog = new QInputDialog(parent);
    dialog->setWindowTitle(caption);
    dialog->setLabelText(prompt);
    dialog->setTextValue(text ? *text : QString());
    TSForm::WidenForTitle(dialog);
    const bool ok = dialog->exec() == QDialog::Accepted && dialog;
    if (ok && text)
        *text = dialog->textValue();
    delete dialog.data();
    return ok;
}

Chooser &Chooser::current()
{
    return *installed();
}

std::unique_ptr<Chooser> Chooser::install(std::unique_ptr<Chooser> chooser)
{
    std::unique_ptr<Chooser> previous = std::move(installed());
    // A null chooser puts a fresh default in its place, so current never dereferences null.
    installed() = chooser ? std::move(chooser) : std::make_unique<Chooser>();
    return previous;
}
