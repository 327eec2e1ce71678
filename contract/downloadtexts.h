#pragma once

#include "base/translatorstrings.h"

#include <QString>

// The texts a protocol plug-in shows for its downloads (why one failed or
// was not fetched), in the program's language. Their keys are in the
// "Strings" part of the program's language files; each text holds one "%s",
// the technical detail, which stays as the plug-in found it.
class TDownloadTexts
{
public:
    TDownloadTexts();

    QString FailFile = QStringLiteral("The file cannot be written: %s");
    QString FailNotFound = QStringLiteral("The file is not on the server: %s");
    QString FailRefused = QStringLiteral("The server refused the login or the access: %s");
    QString FailServer = QStringLiteral("The server answered with an error: %s");
    QString FailConnection = QStringLiteral("The server could not be reached: %s");
    QString FailCertificate = QStringLiteral("The server's certificate is not trusted: %s");
    QString FailChanged = QStringLiteral("The file changed on the server: %s");
    QString FailOther = QStringLiteral("The download failed: %s");
    QString NotNewer = QStringLiteral("The file on the server is not newer: %s");
    // A download's status and the parts of its file, in its properties.
    QString StateWaiting = QStringLiteral("Waiting");
    QString StateRunning = QStringLiteral("Running");
    QString StatePaused = QStringLiteral("Paused");
    QString StateDone = QStringLiteral("Finished");
    QString StateStopped = QStringLiteral("Stopped");
    QString StateFailed = QStringLiteral("Failed");
    QString PartReceived = QStringLiteral("Received");
    QString PartMissing = QStringLiteral("Missing");
    // A saved list of downloads that could not be read whole (brokenlist.h):
    // "%file%", "%reason%" and "%copy%" are filled.
    QString ListBroken = QStringLiteral("The download list %file% could not be read whole (%reason%). "
                                        "The downloads read from it are kept; the file as it was is kept as %copy%.");
    QString ListBrokenNoCopy = QStringLiteral("The download list %file% could not be read whole (%reason%). "
                                              "The downloads read from it are kept; the file could not be copied "
                                              "aside and will be replaced.");

    // Reads the texts of a language from its file in the program folder; a
    // file or key that is missing keeps the text in use. False when the
    // file cannot be read.
    bool SetLanguage(const QString &language, QString *error = nullptr);
    // The language file in use; empty for the built-in English.
    const QString &LanguageFile() const { return m_languageFile; }
    // The name of a download status.
    QString StatusName(quint8 status) const;

    // text with its "%s" replaced by detail.
    static QString Fill(const QString &text, const QString &detail);

    // The keys and texts above, as the language files name them.
    const TranslatorStrings &Keys() const { return m_strings; }

private:
    TranslatorStrings m_strings;
    QString m_languageFile;
};
