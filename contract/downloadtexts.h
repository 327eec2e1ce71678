#pragma once

#include "base/translatorstrings.h"

#include <QString>
#include <QStringList>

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
    QString FailBroken = QStringLiteral("The transfer broke off: %s");
    QString NotNewer = QStringLiteral("The file on the server is not newer: %s");
    // A try failed (its detail) and the next one follows (its number).
    QString Retrying = QStringLiteral("%s, trying again (%s)");
    // The details that go in the texts above; each "%s" takes one figure
    // (a name, an address, a number), in order.
    QString WhyLibrary = QStringLiteral("transfer error %s");
    QString WhyAnswered = QStringLiteral("the server answered %s");
    QString WhyUnexpected = QStringLiteral("unexpected answer %s");
    QString WhyNotResolved = QStringLiteral("the name %s was not found");
    QString WhyConnectRefused = QStringLiteral("%s refused the connection");
    QString WhyNoConnection = QStringLiteral("no connection to %s");
    QString WhyNoAnswer = QStringLiteral("no answer for %s s");
    QString WhyCut = QStringLiteral("cut after %s bytes");
    QString WhySecure = QStringLiteral("the secure connection to %s failed");
    QString WhyNoResume = QStringLiteral("the server does not resume this file");
    QString WhyShorter = QStringLiteral("the server sends %s bytes, less than the %s already here");
    QString WhyOtherPart = QStringLiteral("the server answered with another part of the file");
    QString WhySizeChanged = QStringLiteral("%s bytes instead of %s");
    QString WhyCannotWrite = QStringLiteral("cannot write %s");
    QString WhyTooLarge = QStringLiteral("the content is larger than %s bytes");
    QString WhyRedirects = QStringLiteral("too many redirects");
    QString WhyRedirectScheme = QStringLiteral("redirect to a refused scheme: %s");
    QString WhyWrongSize = QStringLiteral("the file holds %s bytes instead of %s");
    QString WhyNoLocalName = QStringLiteral("no safe local file for %s");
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
    // text with each "%s" replaced by the next of figures, in order.
    static QString FillAll(const QString &text, const QStringList &figures);

    // The keys and texts above, as the language files name them.
    const TranslatorStrings &Keys() const { return m_strings; }

private:
    TranslatorStrings m_strings;
    QString m_languageFile;
};
