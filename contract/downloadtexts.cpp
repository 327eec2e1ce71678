/*
 * Holds the plug-in's texts as public members with English defaults and binds each one to its
 * language-file key, so loading a language overwrites the members in place. The constructor binds
 * the keys, SetLanguage loads a file, and the Fill helpers put details into a text once it is
 * chosen.
 */
#include "contract/downloadtexts.h"

#include "contract/notifier.h"

#include <QFileInfo>

TDownloadTexts::TDownloadTexts()
{
    // Each key is bound to the member's address; loading a file writes through that address into
    // the member.
    m_strings.add(QStringLiteral("DownFailFile"), &FailFile);
    m_strings.add(QStringLiteral("DownFailNotFound"), &FailNotFound);
    m_strings.add(QStringLiteral("DownFailRefused"), &FailRefused);
    m_strings.add(QStringLiteral("DownFailServer"), &FailServer);
    m_strings.add(QStringLiteral("DownFailConnection"), &FailConnection);
    m_strings.add(QStringLiteral("DownFailCertificate"), &FailCertificate);
    m_strings.add(QStringLiteral("DownFailChanged"), &FailChanged);
    m_strings.add(QStringLiteral("DownFailOther"), &FailOther);
    m_strings.add(QStringLiteral("DownNotNewer"), &NotNewer);
    m_strings.add(QStringLiteral("DownRetrying"), &Retrying);
    m_strings.add(QStringLiteral("DownFailBroken"), &FailBroken);
    m_strings.add(QStringLiteral("DownWhyLibrary"), &WhyLibrary);
    m_strings.add(QStringLiteral("DownWhyAnswered"), &WhyAnswered);
    m_strings.add(QStringLiteral("DownWhyUnexpected"), &WhyUnexpected);
    m_strings.add(QStringLiteral("DownWhyNotResolved"), &WhyNotResolved);
    m_strings.add(QStringLiteral("DownWhyConnectRefused"), &WhyConnectRefused);
    m_strings.add(QStringLiteral("DownWhyNoConnection"), &WhyNoConnection);
    m_strings.add(QStringLiteral("DownWhyNoAnswer"), &WhyNoAnswer);
    m_strings.add(QStringLiteral("DownWhyCut"), &WhyCut);
    m_strings.add(QStringLiteral("DownWhySecure"), &WhySecure);
    m_strings.add(QStringLiteral("DownWhyNoResume"), &WhyNoResume);
    m_strings.add(QStringLiteral("DownWhyShorter"), &WhyShorter);
    m_strings.add(QStringLiteral("DownWhyOtherPart"), &WhyOtherPart);
    m_strings.add(QStringLiteral("DownWhySizeChanged"), &WhySizeChanged);
    m_strings.add(QStringLiteral("DownWhyCannotWrite"), &WhyCannotWrite);
    m_strings.add(QStringLiteral("DownWhyTooLarge"), &WhyTooLarge);
    m_strings.add(QStringLiteral("DownWhyRedirects"), &WhyRedirects);
    m_strings.add(QStringLiteral("DownWhyRedirectScheme"), &WhyRedirectScheme);
    m_strings.add(QStringLiteral("DownWhyWrongSize"), &WhyWrongSize);
    m_strings.add(QStringLiteral("DownWhyNoLocalName"), &WhyNoLocalName);
    m_strings.add(QStringLiteral("DownStateWaiting"), &StateWaiting);
    m_strings.add(QStringLiteral("DownStateRunning"), &StateRunning);
    m_strings.add(QStringLiteral("DownStatePaused"), &StatePaused);
    m_strings.add(QStringLiteral("DownStateDone"), &StateDone);
    m_strings.add(QStringLiteral("DownStateStopped"), &StateStopped);
    m_strings.add(QStringLiteral("DownStateFailed"), &StateFailed);
    m_strings.add(QStringLiteral("DownPartReceived"), &PartReceived);
    m_strings.add(QStringLiteral("DownPartMissing"), &PartMissing);
    m_strings.add(QStringLiteral("DownListBroken"), &ListBroken);
    m_strings.add(QStringLiteral("DownListBrokenNoCopy"), &ListBrokenNoCopy);
}

bool TDownloadTexts::SetLanguage(const QString &language, QString *error)
{
    const QString file = TranslatorStrings::languageFile(language);
    // A language with no file in the program folder keeps the texts in use and is not an error;
    // LanguageFile then stays as it was.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return true;
    if (!m_strings.loadFromFile(file, error))
        return false;
    // Recorded only after a good load; the properties window reloads its captions from this file.
    m_languageFile = file;
    return true;
}

QString TDownloadTexts::StatusName(quint8 status) const
{
    switch (status) {
    case dsWaiting:
        return StateWaiting;
    case dsRunning:
        return StateRunning;
    case dsPaused:
        return StatePaused;
    case dsDone:
        return StateDone;
    case dsStopped:
        return StateStopped;
    case dsFailed:
        return StateFailed;
    default:
        // An unknown status shows as its number: 9 becomes "9".
        return QString::number(status);
    }
}

QString TDownloadTexts::Fill(const QString &text, const QString &detail)
{
    // Only the first one: a detail holding "%s" is not searched again.
    QString filled = text;
    // Replaces by position, not by searching the whole text. With the text "cannot write %s" and
    // the detail "a%sb", the result is "cannot write a%sb".
    const qsizetype at = filled.indexOf(QLatin1String("%s"));
    if (at >= 0)
        filled.replace(at, 2, detail);
    return filled;
}

QString TDownloadTexts::FillAll(const QString &text, const QStringList &figures)
{
    // Figures are not searched again: one holding "%s" stays as it is.
    QString filled;
    qsizetype from = 0;
    // Copies the text piece by piece, putting each figure after the text up to the next %s. With
    // "%s bytes instead of %s" and (10, 12) it gives "10 bytes instead of 12". With only (10), the
    // second %s stays, and figures beyond the last %s are dropped.
    for (const QString &figure : figures) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        filled += QStringView(text).mid(from, at - from);
        filled += figure;
        from = at + 2;
    }
    // Adds the text after the last replaced %s, or the whole text when figures is empty.
    filled += QStringView(text).mid(from);
    return filled;
}
