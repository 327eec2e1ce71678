#pragma once

#include <QList>
#include <QString>

class XmlElement;

// The collection of translatable text variables that a language file
// updates: pairs of (key, variable), in registration order. A key may be
// registered for more than one variable.
//
// The string part of a language file is the root's child "Strings"; each
// of its children is named after a key and holds the text (its element
// text, or its attribute "Value" when that is empty). When a key is bound
// to several variables, one entry gives all of them its text, and several
// entries of that key give them their texts in registration order.
class TranslatorStrings
{
public:
    void add(const QString &key, QString *variable);

    int count() const { return int(m_entries.size()); }
    QString key(int index) const { return m_entries.at(index).key; }
    QString *variable(int index) const { return m_entries.at(index).variable; }

    // Sets every registered variable whose key the root's "Strings" section
    // gives; every other variable keeps its text.
    void translate(const XmlElement &root) const;

    // Reads a language file and translates. A file that cannot be read or
    // parsed changes nothing: the result is false and error gets the reason.
    bool loadFromFile(const QString &fileName, QString *error = nullptr) const;

    // "Languages/<language>.xml" in the program folder; empty when the name
    // is not a plain file name (it comes from the settings file).
    static QString languageFile(const QString &language);
    // True when a language name can be part of a file name in the language
    // folder: not empty, no separator, no NUL, not "." or "..".
    static bool isLanguageName(const QString &language);
    // The language of the desktop's locale (LANGUAGE, LC_ALL, LC_MESSAGES,
    // LANG, as the system reads them) that has a language file, by the
    // file's name ("French"); empty when none has one. What a person most
    // likely reads before the language chosen in the settings is known.
    static QString systemLanguage();
    // The text of key in the language file of systemLanguage(); fallback
    // when there is none, it cannot be read or it does not give that key.
    static QString systemText(const QString &key, const QString &fallback);

    static constexpr const char *SectionName = "Strings";

private:
    struct Entry
    {
        QString key;
        QString *variable;
    };
    QList<Entry> m_entries;
};
