#pragma once

#include "base/translatorstrings.h"

#include <QHash>
#include <QString>

#include <memory>

class QWidget;
class XmlDocument;
class XmlElement;

// The window translator shared by the program and the plug-in libraries: it
// reads a language file and sets the texts of a window's components, found
// by objectName, from the file's element named after the window (its
// objectName up to the first "_"). It also keeps the registered text
// variables of the file's "Strings" section (VarMessages).
//
// For now it loads files and keeps their message texts, but Translate()
// leaves windows as they are: the component rules come with the program's
// language menu.
class ZrTranslator
{
public:
    ZrTranslator();
    ~ZrTranslator();

    ZrTranslator(const ZrTranslator &) = delete;
    ZrTranslator &operator=(const ZrTranslator &) = delete;

    // Reads a language file. A file that cannot be read or parsed changes
    // nothing: the result is false and error gets the reason. On success
    // the registered variables take the file's texts.
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // The file last loaded; empty when none is.
    QString FileName() const { return m_fileName; }
    // The loaded file's root element; null when none is loaded.
    const XmlElement *Root() const;

    // Sets the texts of window and its components from the loaded file.
    void Translate(QWidget *window) const;

    // Registers a text variable under a key of the "Strings" section.
    void RegisterStrings(const QString &key, QString *variable) { VarMessages.add(key, variable); }
    // The "Strings" section of the loaded file as key (in lower case) to text.
    QHash<QString, QString> Messages() const;

    TranslatorStrings VarMessages;

private:
    std::unique_ptr<XmlDocument> m_document;
    QString m_fileName;
};
