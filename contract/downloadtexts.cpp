#include "contract/downloadtexts.h"

#include <QFileInfo>

TDownloadTexts::TDownloadTexts()
{
    m_strings.add(QStringLiteral("DownFailFile"), &FailFile);
    m_strings.add(QStringLiteral("DownFailNotFound"), &FailNotFound);
    m_strings.add(QStringLiteral("DownFailRefused"), &FailRefused);
    m_strings.add(QStringLiteral("DownFailServer"), &FailServer);
    m_strings.add(QStringLiteral("DownFailConnection"), &FailConnection);
    m_strings.add(QStringLiteral("DownFailCertificate"), &FailCertificate);
    m_strings.add(QStringLiteral("DownFailChanged"), &FailChanged);
    m_strings.add(QStringLiteral("DownFailOther"), &FailOther);
    m_strings.add(QStringLiteral("DownNotNewer"), &NotNewer);
}

bool TDownloadTexts::SetLanguage(const QString &language, QString *error)
{
    const QString file = TranslatorStrings::languageFile(language);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return true;
    return m_strings.loadFromFile(file, error);
}

QString TDownloadTexts::Fill(const QString &text, const QString &detail)
{
    // Only the first one: a detail holding "%s" is not searched again.
    QString filled = text;
    const qsizetype at = filled.indexOf(QLatin1String("%s"));
    if (at >= 0)
        filled.replace(at, 2, detail);
    return filled;
}
