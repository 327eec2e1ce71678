/*
 * Qt's standard boxes behind ExplorerBoxes, and the switch that lets other boxes take their place
 * for the whole program.
 */
#include "plugins/explorer/explorerboxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace SIVANO_EXPLORER_NS {

namespace {

std::unique_ptr<ExplorerBoxes> &installed()
{
    // Holds the installed boxes; while it is empty, Qt's boxes are used.
    static std::unique_ptr<ExplorerBoxes> boxes;
    return boxes;
}

} // namespace

ExplorerBoxes::~ExplorerBoxes() = default;

void ExplorerBoxes::beep()
{
    QApplication::beep();
}

void ExplorerBoxes::information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

bool ExplorerBoxes::question(QWidget *parent, const QString &text)
{
    // Yes is the default button, so Enter answers true.
    return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

QString ExplorerBoxes::saveFile(QWidget *parent, const QString &caption, const QString &proposed)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed);
}

QString ExplorerBoxes::folder(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool ExplorerBoxes::inputText(QWidget *parent, const QString &caption, const QString &prompt, QString *text)
{
    bool ok = false;
    // text must point to a string: it presets the box, and only OK overwrites it.
    const QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, *text, &ok);
    if (ok)
        *text = answer;
    return ok;
}

ExplorerBoxes &ExplorerBoxes::current()
{
    // A reference to installed boxes lasts only until install replaces them, because the returned
    // unique_ptr then owns them.
    static ExplorerBoxes standard;
    return installed() ? *installed() : standard;
}

std::unique_ptr<ExplorerBoxes> ExplorerBoxes::install(std::unique_ptr<ExplorerBoxes> boxes)
{
    // The swap hands back the previous boxes, which is null when Qt's boxes were in use.
    std::swap(installed(), boxes);
    return boxes;
}

} // namespace SIVANO_EXPLORER_NS
