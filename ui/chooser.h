#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// What a file box starts with, and what it gives back besides the name.
struct FileRequest
{
    QString Caption;
    // The folder the box opens in, and the name it proposes.
    QString Folder;
    QString FileName;
    // Qt name filters, "Text files (*.txt)"; empty shows every file.
    QStringList Filters;
    // Index into Filters: the one selected at the start, then the one the
    // user left selected.
    int FilterIndex = 0;
    // Added to a name typed without extension (save boxes).
    QString DefaultSuffix;

    // One of Filters: the kind's name in the user's language, its patterns
    // as they stand ("*.xml *.grx").
    static QString Filter(const QString &name, QLatin1StringView patterns);
};

// The file, folder and text-input boxes every window asks the user with.
// The program uses Qt's dialogs; tests install a stand-in that answers from
// a script, so that no test waits for a box nobody closes.
//
//     const QString name = Chooser::current().saveFile(this, request);
//     if (name.isEmpty())
//         return; // cancelled
class Chooser
{
public:
    virtual ~Chooser();

    // The name of an existing file; empty when cancelled.
    virtual QString openFile(QWidget *parent, FileRequest &request);
    // The name to write to, confirmed by the user when the file exists;
    // empty when cancelled.
    virtual QString saveFile(QWidget *parent, FileRequest &request);
    // An existing folder; empty when cancelled.
    virtual QString folder(QWidget *parent, const QString &caption, const QString &start);
    // One line of text, preset with *text; false when cancelled, and then
    // *text is left as it was.
    virtual bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString *text);

    // The chooser in use; Qt's dialogs until another is installed.
    static Chooser &current();
    // Puts chooser in place (null: Qt's dialogs again) and gives back the
    // one it replaces.
    static std::unique_ptr<Chooser> install(std::unique_ptr<Chooser> chooser);
};
