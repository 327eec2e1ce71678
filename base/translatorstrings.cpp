/*
 * Fills registered text variables from a language file: add records pairs in order, translate
 * matches them against the root's "Strings" section, and loadFromFile parses a file first. The
 * static helpers map a language name to its file, pick the desktop's first language that has one,
 * and read a single key through a throwaway instance.
 */
#include "base/translatorstrings.h"

#include "base/programfolder.h"
#include "base/xmldocument.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>

void TranslatorStrings::add(const QString &key, QString *variable)
{
    m_entries.append({key, variable});
}

void TranslatorStrings::translate(const XmlElement &root) const
{
    const XmlElement *section = root.child(QLatin1String(SectionName));
    if (!section)
        return;

    // How many variables of each key have been seen so far, so that the
    // second variable of a key can take the key's second entry.
    QHash<QString, int> seen;
    for (const Entry &entry : m_entries) {
        // Counted per lowercased key, so a key registered twice reads occurrence 0, then 1.
        const int occurrence = seen[entry.key.toLower()]++;
        const QList<XmlElement *> found = section->children(entry.key);
        if (found.isEmpty())
            continue;
        // With fewer entries than variables, the extra variables take the first entry: three
        // variables and two entries give entries 0, 1, 0.
        const XmlElement *item = found.value(occurrence, found.first());
        QString text = item->value();
        if (text.isEmpty())
            text = item->attribute(QStringLiteral("Value"));
        // An entry with neither text nor "Value" leaves the variable as it was.
        if (!text.isEmpty())
            *entry.variable = text;
    }
}

bool TranslatorStrings::loadFromFile(const QString &fileName, QString *error) const
{
    XmlDocument document;
    if (!document.loadFromFile(fileName)) {
        if (error)
            *error = QStringLiteral("Language not applied: %1").arg(document.errorString());
        return false;
    }
    translate(*document.root());
    // Cleared on success so a reused error string holds no earlier reason.
    if (error)
        error->clear();
    return true;
}

bool TranslatorStrings::isLanguageName(const QString &language)
{
    // Keeps the name a single file name, so the joined path stays inside the Languages folder.
    return !language.isEmpty() && language != QLatin1String(".") && language != QLatin1String("..")
        && !language.contains(QLatin1Char('/')) && !language.contains(QLatin1Char('\\'))
        && !language.contains(QChar(0));
}

QString TranslatorStrings::languageFile(const QString &language)
{
    if (!isLanguageName(language))
        return QString();
    return ProgramFolder::installedFilePath(QStringLiteral("Languages/") + language + QStringLiteral(".xml"));
}

QString TranslatorStrings::systemLanguage()
{
    // Most wanted first; the first the program has a file for wins.
    for (const QString &name : QLocale::system().uiLanguages()) {
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::C || language == QLocale::AnyLanguage)
            continue;
        // Files go by the language's English name: "fr-FR" looks for "French.xml".
        const QString fileName = QLocale::languageToString(language);
        const QString file = languageFile(fileName);
        if (!file.isEmpty() && QFileInfo(file).isFile())
            return fileName;
    }
    return QString();
}

QString TranslatorStrings::systemText(const QString &key, const QString &fallback)
{
    QString text = fallback;
    const QString language = systemLanguage();
    if (language.isEmpty())
        return text;
    TranslatorStrings one;
    one.add(key, &text);
    // A failed load is ignored, leaving text at fallback.
    one.loadFromFile(languageFile(language));
    return text;
}
