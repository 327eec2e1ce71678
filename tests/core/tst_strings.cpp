/*
 * Checks the table of translatable texts: each key is bound to a global text variable, and
 * language XML files overwrite those variables. It also checks the helpers that fill placeholders
 * and format codes. initTestCase registers the texts once and keeps their English values. cleanup
 * writes those values back after every test function, so each test starts from English whatever
 * language it loaded. apply feeds an in-memory XML fragment to translate, and applyShipped loads a
 * language file from the source tree. Many tests compare the list returned by current() before and
 * after a load to see which texts changed.
 */
#include "common/testsupport.h"
#include "base/reasons.h"
#include "core/strings.h"
#include "contract/downloadtexts.h"
#include "base/translatorstrings.h"
#include "base/utils.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include "testpaths.h"

namespace {

// Builds the path of a shipped language file under the source tree; "French" gives
// ".../resources/folder/Languages/French.xml".
QString shippedFile(const QString &language)
{
    return QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder/Languages/") + language
           + QStringLiteral(".xml");
}

// Placeholders and format codes of a text, sorted, so a translation can be
// checked to use the same ones.
QStringList tokens(const QString &text)
{
    // Matches named placeholders such as %url% and the format codes %s and %d. Case is ignored and
    // matches are lowercased, so %URL% and %url% count as one token; "Copy (%d) of %s" yields
    // ["%d", "%s"].
    static const QRegularExpression re(QStringLiteral("%[a-z]+%|%[sd]"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QRegularExpressionMatch &m : re.globalMatch(text))
        found << m.captured().toLower();
    // Sorting lets a translation put its placeholders in another order and still compare equal.
    found.sort();
    return found;
}

} // namespace

class TestStrings : public QObject
{
    Q_OBJECT

private:
    // Shared by every test function; it holds the key-to-variable bindings made in initTestCase.
    TranslatorStrings m_strings;
    // English text of each variable, indexed like m_strings; cleanup relies on the two lists
    // keeping the same order.
    QStringList m_english;

    // Copies every registered variable's present value in registration order, so two lists can be
    // compared entry by entry.
    QStringList current() const
    {
        QStringList texts;
        for (int i = 0; i < m_strings.count(); ++i)
            texts << *m_strings.variable(i);
        return texts;
    }

    // Returns false only when the XML does not parse; what translate does with the parsed tree is
    // checked by the callers.
    bool apply(const QByteArray &xml)
    {
        XmlDocument doc;
        if (!doc.loadFromData(xml))
            return false;
        m_strings.translate(*doc.root());
        return true;
    }

    // A failed QVERIFY2 here records the failure but returns only from this helper, so the calling
    // test keeps running.
    void applyShipped(const QString &language)
    {
        QString error;
        QVERIFY2(m_strings.loadFromFile(shippedFile(language), &error), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        // Must run before current(), because the English snapshot is read from the variables just
        // registered.
        Strings::RegisterStrings(m_strings);
        m_english = current();
    }

    void cleanup()
    {
        // Restores by index instead of loading English.xml, so the reset does not depend on the
        // shipped English file. It also undoes fragments applied by apply.
        for (int i = 0; i < m_strings.count(); ++i)
            *m_strings.variable(i) = m_english.at(i);
    }

    void registration()
    {
        // Index 0 and index 231 pin down the registration order that the index-based snapshot and
        // restore rely on.
        QCOMPARE(m_strings.count(), 298);
        QCOMPARE(m_strings.key(0), QStringLiteral("CopyOf"));
        QCOMPARE(*m_strings.variable(0), QStringLiteral("Copy (%d) of %s"));
        QCOMPARE(m_strings.key(231), QStringLiteral("PriorTopMost"));

        QHash<QString, QList<QString *>> byKey;
        QSet<QString *> variables;
        for (int i = 0; i < m_strings.count(); ++i) {
            // Keys are grouped lowercased because entry matching ignores case; a lowercase
            // statussize entry still sets StatusSize.
            byKey[m_strings.key(i).toLower()] << m_strings.variable(i);
            variables << m_strings.variable(i);
        }
        // 298 distinct variables but 296 distinct keys: no variable is bound twice, and two keys
        // each carry two variables (298 − 296 = 2).
        QCOMPARE(variables.size(), 298);
        QCOMPARE(byKey.size(), 296);
        QStringList repeated;
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
            if (it.value().size() > 1)
                repeated << it.key();
        repeated.sort();
        QCOMPARE(repeated, QStringList({QStringLiteral("hintfailed"), QStringLiteral("newerrorlist")}));

        // The list follows registration order, which decides which variable a repeated entry in a
        // file goes to.
        QCOMPARE(byKey.value(QStringLiteral("newerrorlist")),
                 QList<QString *>({&Strings::NewErrorList, &Strings::NewErrorList2}));
        QCOMPARE(byKey.value(QStringLiteral("hintfailed")),
                 QList<QString *>({&Strings::HintFailed, &Strings::HintFailed2}));
        QCOMPARE(Strings::NewErrorList, QStringLiteral("Please choose at least local copy or list files"));
        QCOMPARE(Strings::NewErrorList2, QStringLiteral("Unable to download the list."));
        // HintTray starts with a line break, and shippedFilesCoverEveryKey requires translations
        // to keep it.
        QCOMPARE(Strings::HintTray, QStringLiteral("\r\nDownloads: %downloads%\r\nSpeed: %speed%"));
    }

    // The reasons the building blocks put into messages follow the
    // language: a broken XML text, a file the system refused.
    void reasonsFollowTheLanguage()
    {
        // "<a><b></a>" closes a tag that was never opened at that level, so parsing fails. The
        // same failure is checked first in English and then in French: the message is built from
        // the current texts each time.
        XmlDocument broken;
        QVERIFY(!broken.loadFromData("<a><b></a>"));
        QVERIFY2(broken.errorString().startsWith(QStringLiteral("XML error at offset ")), qPrintable(broken.errorString()));
        applyShipped(QStringLiteral("French"));
        QVERIFY(!broken.loadFromData("<a><b></a>"));
        QVERIFY2(broken.errorString().startsWith(QStringLiteral("Erreur XML à la position ")), qPrintable(broken.errorString()));
        QVERIFY(broken.errorString().endsWith(QStringLiteral("une balise fermante ne correspond pas à sa balise ouvrante")));
        QVERIFY(!broken.loadFromFile(QStringLiteral("/nonexistent/dir/file.xml")));
        // Both the message frame and the system's reason come out in French.
        QCOMPARE(broken.errorString(), QStringLiteral("Impossible d’ouvrir /nonexistent/dir/file.xml : Fichier ou dossier inexistant"));
        // A reason without a text of its own stays as the system gave it.
        QCOMPARE(Reasons::system(QStringLiteral("Bad file descriptor")), QStringLiteral("Bad file descriptor"));
        // StatAds formats through whichever text is loaded at call time.
        QCOMPARE(Strings::formatText(Strings::StatAds, {QStringLiteral("0")}), QStringLiteral("Bannières évitées : 0"));
    }

    // Priority names are among the translated texts.
    void priorityNamesFollowTheLanguage()
    {
        // Priority 3 reads the PriorNormal text. After the fragment it follows that entry, while
        // priority 1, absent from the fragment, stays English and 6 yields an empty name.
        QCOMPARE(TSUtils::GetPriorityName(3), QStringLiteral("Normal"));
        QVERIFY(apply("<Translation><Strings><PriorNormal>Normale</PriorNormal>"
                      "<PriorTopMost>Au premier plan</PriorTopMost></Strings></Translation>"));
        QCOMPARE(TSUtils::GetPriorityName(3), QStringLiteral("Normale"));
        QCOMPARE(TSUtils::GetPriorityName(5), QStringLiteral("Au premier plan"));
        QCOMPARE(TSUtils::GetPriorityName(1), QStringLiteral("Idle"));
        QVERIFY(TSUtils::GetPriorityName(6).isEmpty());
    }

    void partialFileKeepsMissingKeys()
    {
        // Starting from French lets the count below measure only what the fragment changes.
        applyShipped(QStringLiteral("French"));
        const QStringList french = current();

        // The fragment mixes an exact-case key, a lowercase key, an empty element, a text given in
        // a Value attribute, an unknown key and a section outside Strings.
        QVERIFY(apply("<Translation><Strings>"
                      "<StatusSpeed>Tempo: %s</StatusSpeed>"
                      "<statussize>Gesamt: %s</statussize>"
                      "<LogStart/>"
                      "<LogStop Value=\"Ende\"/>"
                      "<NoSuchKey>x</NoSuchKey>"
                      "</Strings><foMain><actExit Caption=\"x\"/></foMain></Translation>"));

        QCOMPARE(Strings::StatusSpeed, QStringLiteral("Tempo: %s"));
        QCOMPARE(Strings::StatusSize, QStringLiteral("Gesamt: %s"));
        QCOMPARE(Strings::LogStop, QStringLiteral("Ende"));
        // An empty entry counts as missing.
        QCOMPARE(Strings::LogStart, QStringLiteral("Application lancée"));
        int changed = 0;
        const QStringList now = current();
        for (int i = 0; i < now.size(); ++i)
            changed += now.at(i) != french.at(i);
        // The three changes are StatusSpeed, StatusSize and LogStop. LogStart, NoSuchKey and the
        // foMain entry leave everything else as French had it.
        QCOMPARE(changed, 3);

        // A file without a string section changes nothing.
        QVERIFY(apply("<Translation><foMain/></Translation>"));
        QCOMPARE(current(), now);
    }

    void keyBoundToTwoVariables()
    {
        // One entry gives both variables its text.
        QVERIFY(apply("<T><Strings><HintFailed>Raté %url%</HintFailed></Strings></T>"));
        // With a single entry, both variables bound to HintFailed get the same text.
        QCOMPARE(Strings::HintFailed, QStringLiteral("Raté %url%"));
        QCOMPARE(Strings::HintFailed2, QStringLiteral("Raté %url%"));
        QCOMPARE(Strings::NewErrorList, QStringLiteral("Please choose at least local copy or list files"));

        // Two entries give each variable its own, in registration order.
        QVERIFY(apply("<T><Strings><NewErrorList>first</NewErrorList>"
                      "<NewErrorList>second</NewErrorList></Strings></T>"));
        // A repeated entry fills the next variable bound to that key, in the order checked in
        // registration.
        QCOMPARE(Strings::NewErrorList, QStringLiteral("first"));
        QCOMPARE(Strings::NewErrorList2, QStringLiteral("second"));

        // So going back to English restores both English texts.
        applyShipped(QStringLiteral("French"));
        // The French file gives the two HintFailed variables different texts, so it lists the key
        // twice. Restoring English must then also set each variable separately.
        QVERIFY(Strings::HintFailed != Strings::HintFailed2);
        applyShipped(QStringLiteral("English"));
        QCOMPARE(Strings::HintFailed, QStringLiteral("Failed %url%"));
        QCOMPARE(Strings::HintFailed2, QStringLiteral("Sivano has failed downloading %url%"));
        QCOMPARE(Strings::NewErrorList2, QStringLiteral("Unable to download the list."));
    }

    // Five ways a load can fail: no file, a zero-byte file, plain text, XML cut off mid-tag, and
    // mismatched tags. When create is false, no file is written.
    void brokenFileKeepsTexts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("not xml") << QByteArray("StatusSpeed=Tempo") << true;
        QTest::newRow("truncated") << QByteArray("<T><Strings><StatusSpeed>Tempo</StatusSpeed><Stat") << true;
        QTest::newRow("mismatched") << QByteArray("<T><Strings><StatusSpeed>Tempo</Strings></T>") << true;
    }
    void brokenFileKeepsTexts()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        applyShipped(QStringLiteral("French"));
        const QStringList before = current();

        // The directory and the file inside it are removed when the test returns.
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("Broken.xml"));
        if (create) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, so the bytes are on disk before
            // loadFromFile reads them.
            file.write(content);
        }
        QString error;
        // The load must fail, name the file in its error and change nothing. In the "truncated"
        // row, the complete StatusSpeed entry before the break must not be applied either.
        QVERIFY(!m_strings.loadFromFile(fileName, &error));
        QVERIFY2(error.contains(fileName), qPrintable(error));
        QCOMPARE(current(), before);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Matching ignores case and replaces every occurrence. An inserted value is not scanned
        // again, and a placeholder does not match the start of a longer name: "%files%" leaves
        // "%filesdone%" because "d" follows "%files" where "%" is needed.
        QTest::newRow("plain") << "Adding %url%" << "%url%" << "http://a/b" << "Adding http://a/b";
        QTest::newRow("case and repeats") << "%URL% or %Url% or %url%" << "%url%" << "x" << "x or x or x";
        QTest::newRow("adjacent") << "%name%%NAME%" << "%name%" << "ab" << "abab";
        QTest::newRow("value not filled again") << "[%url%]" << "%url%" << "%URL%%url%" << "[%URL%%url%]";
        QTest::newRow("absent") << "Files: %d" << "%url%" << "x" << "Files: %d";
        QTest::newRow("longer name untouched") << "%files% %filesdone%" << "%files%" << "3" << "3 %filesdone%";
        QTest::newRow("non-ASCII") << "Téléchargement de %URL%" << "%url%" << "é" << "Téléchargement de é";
    }
    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, placeholder);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Strings::fillPlaceholder(text, placeholder, value), expected);
    }

    void htmlPlaceholderIsEscaped()
    {
        // The value is HTML-escaped before insertion: the double quote, "<", ">" and "&" become
        // entities, while spaces and slashes stay.
        const QString page = Strings::fillHtmlPlaceholder(Strings::RedirectPage, u"%URL%",
                                                          QStringLiteral("a b/\"x\"<y>&z.html"));
        QVERIFY(!page.contains(QLatin1String("%url%"), Qt::CaseInsensitive));
        // Three escaped copies means the redirect template uses the placeholder three times.
        QCOMPARE(page.count(QLatin1String("a b/&quot;x&quot;&lt;y&gt;&amp;z.html")), 3);
        // Only the template's own quotes and tags are left.
        QCOMPARE(page.count(QLatin1Char('"')), QString(Strings::RedirectPage).count(QLatin1Char('"')));
        QCOMPARE(page.count(QLatin1Char('<')), QString(Strings::RedirectPage).count(QLatin1Char('<')));
        // The first copy goes into the refresh META tag right after "URL=".
        QVERIFY(page.startsWith(QLatin1String("<HTML><HEAD><META HTTP-EQUIV=\"REFRESH\" CONTENT=\"0; URL=a b/")));
    }

    void formatCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // %d and %s take arguments left to right and "%%" becomes "%". A code with no argument
        // left stays as written, and extra arguments are dropped.
        QTest::newRow("in order") << "Copy (%d) of %s" << QStringList{"2", "a.zip"} << "Copy (2) of a.zip";
        QTest::newRow("percent sign") << "Loading message %d%%" << QStringList{"50"} << "Loading message 50%";
        QTest::newRow("too few arguments") << "Unable to load project %s: %s" << QStringList{"p.spf"}
                                           << "Unable to load project p.spf: %s";
        QTest::newRow("too many arguments") << "Files: %d" << QStringList{"1", "2"} << "Files: 1";
        // The first argument "%s" is inserted literally and not consumed as a code, so "b" fills
        // the second %s.
        QTest::newRow("argument not read again") << "%s and %s" << QStringList{"%s", "b"} << "%s and b";
        // Codes other than %s, %d and %%, and a lone trailing "%", pass through unchanged.
        QTest::newRow("other codes kept") << "%n%x%p 100%" << QStringList{"a"} << "%n%x%p 100%";
    }
    void formatCodes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(Strings::formatText(text, arguments), expected);
    }

    void latin1Constants()
    {
        // Written here with real accented letters, compared as Latin-1 bytes.
        const QByteArray url = QStringLiteral(
            u"abcdefghijkjlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./-+:?=\\çàèé%~,% ").toLatin1();
        const QByteArray fileName = QStringLiteral(
            u"abcdefghijkjlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.\\çèéùêâûîô()-_+öëäëúíóáàìùòñõ~ ")
            .toLatin1();
        QCOMPARE(QByteArray(Strings::UrlCharacters.data(), Strings::UrlCharacters.size()), url);
        // The URL and address sets hold the same bytes.
        QCOMPARE(QByteArray(Strings::AddressCharacters.data(), Strings::AddressCharacters.size()), url);
        QCOMPARE(QByteArray(Strings::FileNameCharacters.data(), Strings::FileNameCharacters.size()), fileName);
        // Converting to QString must keep ç as a single character, U+00E7.
        QVERIFY(QString(Strings::UrlCharacters).contains(QChar(0xE7)));
        QCOMPARE(QString(Strings::RegistryKey), QStringLiteral("Software\\Volmund\\Sivano"));
    }

    void shippedFilesCoverEveryKey_data()
    {
        QTest::addColumn<QString>("language");
        // Both shipped languages must pass the same checks.
        QTest::newRow("English") << "English";
        QTest::newRow("French") << "French";
    }
    void shippedFilesCoverEveryKey()
    {
        QFETCH(QString, language);
        XmlDocument doc;
        QVERIFY2(doc.loadFromFile(shippedFile(language)), qPrintable(doc.errorString()));
        // The shipped file must have a Strings section under its root.
        const XmlElement *section = doc.root()->child(QStringLiteral("Strings"));
        QVERIFY(section);

        QHash<QString, int> registered;
        for (int i = 0; i < m_strings.count(); ++i)
            ++registered[m_strings.key(i)];
        // The protocol plug-ins' texts share the section.
        const TDownloadTexts downloadTexts;
        for (int i = 0; i < downloadTexts.Keys().count(); ++i)
            ++registered[downloadTexts.Keys().key(i)];
        QHash<QString, int> inFile;
        for (const XmlElement *entry : section->children()) {
            // Each entry must be a known key and must not be empty, since an empty entry is
            // ignored on load.
            QVERIFY2(registered.contains(entry->name()), qPrintable(entry->name()));
            QVERIFY2(!entry->value().isEmpty(), qPrintable(entry->name()));
            ++inFile[entry->name()];
        }
        // Every key once, the keys bound to two texts twice.
        QCOMPARE(inFile, registered);

        // After loading, each text must match English in placeholders and format codes, in CR and
        // LF counts and in a leading line break. The English file must match exactly.
        applyShipped(language);
        const QStringList texts = current();
        for (int i = 0; i < texts.size(); ++i) {
            const QString &english = m_english.at(i);
            const QString &text = texts.at(i);
            const char *key = qPrintable(m_strings.key(i));
            if (language == QLatin1String("English"))
                QVERIFY2(text == english, key);
            QVERIFY2(tokens(text) == tokens(english), key);
            QVERIFY2(text.count(QLatin1Char('\r')) == english.count(QLatin1Char('\r')), key);
            QVERIFY2(text.count(QLatin1Char('\n')) == english.count(QLatin1Char('\n')), key);
            QVERIFY2(text.startsWith(QLatin1String("\r\n")) == english.startsWith(QLatin1String("\r\n")), key);
        }
        if (language == QLatin1String("French")) {
            QCOMPARE(Strings::StatusSpeed, QStringLiteral("Vitesse : %s"));
            QCOMPARE(Strings::NewErrorList2, QStringLiteral("Impossible de télécharger la liste."));
            // Extension group names point at translated texts, so they change with the language.
            QCOMPARE(*Strings::extensionGroups().constFirst().name, QStringLiteral("Textes"));
        }
    }

    void languageFileInProgramFolder_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("French") << "French" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("path") << "../French" << false;
        QTest::newRow("backslash path") << "..\\French" << false;
        QTest::newRow("absolute") << "/etc/French" << false;
    }
    void languageFileInProgramFolder()
    {
        QFETCH(QString, language);
        QFETCH(bool, accepted);
        TempProgramFolder folder;
        // The French file is copied into a Languages folder of the temporary program folder. The
        // expected path shows that languageFile looks there.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Languages")));
        QVERIFY(QFile::copy(shippedFile(QStringLiteral("French")),
                            folder.filePath(QStringLiteral("Languages/French.xml"))));

        const QString file = TranslatorStrings::languageFile(language);
        // An empty path is how languageFile reports a rejected name.
        QCOMPARE(!file.isEmpty(), accepted);
        if (accepted) {
            QCOMPARE(file, folder.filePath(QStringLiteral("Languages/French.xml")));
            QVERIFY(m_strings.loadFromFile(file));
            // Confirms that the resolved file is the real French file and loads.
            QCOMPARE(Strings::LogStop, QStringLiteral("Application fermée"));
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc output is included because
// the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestStrings)
#include "tst_strings.moc"
