#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QString>

#include <memory>

class QWidget;

namespace SIVANO_EXPLORER_NS {

// The message, question, file, folder and text boxes the explorer windows
// ask the user with, and their beep. The library uses Qt's boxes; tests
// install a stand-in that answers from a script, so no test waits for a box
// nobody closes.
//
//     if (ExplorerBoxes::current().question(this, text))
//         ...
class ExplorerBoxes
{
public:
    virtual ~ExplorerBoxes();

    virtual void beep();
    // An information box with OK.
    virtual void information(QWidget *parent, const QString &text);
    // A warning box with Yes and No; true for Yes.
    virtual bool question(QWidget *parent, const QString &text);
    // The name to save to, proposed in folder; empty when cancelled.
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &proposed);
    // An existing folder, starting at start; empty when cancelled.
    virtual QString folder(QWidget *parent, const QString &caption, const QString &start);
    // One line of text, preset with *text; false when cancelled, and then
    // *text is left as it was.
    virtual bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString *text);

    // The boxes in use; Qt's until others are installed.
    static ExplorerBoxes &current();
    // Puts boxes in place (null: Qt's again) and gives back the ones they
    // replace.
    static std::unique_ptr<ExplorerBoxes> install(std::unique_ptr<ExplorerBoxes> boxes);
};

} // namespace SIVANO_EXPLORER_NS
