#pragma once

#include "base/translatorstrings.h"

#include <QHash>
#include <QString>

#include <memory>

class QObject;
class QWidget;
class XmlDocument;
class XmlElement;

// The window translator shared by the program and the plug-in libraries: it
// reads a language file and sets the texts of a window's components, found
// by objectName, from the file's element named after the window (its
// objectName up to the first "_"). It also keeps the registered text
// variables of the file's "Strings" section (VarMessages).
//
// In a window's element, each child is named after a component and its
// attributes set that component's texts:
// - "Caption": the text of actions, buttons and labels, the title of menus
//   and group boxes, the tab's text of a tab page, else the window title;
// - "Hint": tool tip and status tip, or "tip|status" for the two apart;
// - "Items": the entries of combo boxes, list widgets and tree widgets
//   (comma text; a tree's entries parents first, as it lists them);
// - "Columns": the header captions of trees and tables (comma text);
// - "Text": the plain text of edits and labels.
// The window element's own attributes apply to the window. Components the
// window does not have are skipped; a window without an element is left as
// it is.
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
    // The same from a given window element.
    static void Translate(QWidget *window, const XmlElement &element);
    // The name of a window's element: its objectName up to the first "_".
    static QString ElementName(const QObject *window);

    // The text a section of the loaded file gives key (the element's text,
    // or its attribute "Value" when that is empty); empty when none.
    QString SectionText(const QString &section, const QString &key) const;

    // Registers a text variable under a key of the "Strings" section.
    void RegisterStrings(const QString &key, QString *variable) { VarMessages.add(key, variable); }
    // The "Strings" section of the loaded file as key (in lower case) to text.
    QHash<QString, QString> Messages() const;

    TranslatorStrings VarMessages;

private:
    std::unique_ptr<XmlDocument> m_document;
    QString m_fileName;
};
