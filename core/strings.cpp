/*
 * Defines every translatable text with its English wording from the shared macro list, registers
 * each text under its language-file key, and supplies the helpers that fill placeholders and
 * format codes. A static initializer hands the priority captions to the utilities by address
 * before any language is applied, so a later translation changes what those utilities show without
 * another call.
 */
#include "core/strings.h"

#include "base/reasons.h"

#include "base/translatorstrings.h"
#include "base/utils.h"

#include "makeraddresses.h"

namespace Strings {

// Each entry becomes a global QString holding its English text; the second form ignores its key,
// which only registration needs.
#define SIVANO_DEFINE_STRING(var, text) QString var = QStringLiteral(text);
#define SIVANO_DEFINE_SECOND_STRING(var, key, text) QString var = QStringLiteral(text);
SIVANO_TRANSLATABLE_STRINGS(SIVANO_DEFINE_STRING, SIVANO_DEFINE_SECOND_STRING)
#undef SIVANO_DEFINE_STRING
#undef SIVANO_DEFINE_SECOND_STRING

const QLatin1StringView UpdateUrl(SIVANO_UPDATE_URL);
const QLatin1StringView SupportUrl(SIVANO_SUPPORT_URL);
const QLatin1StringView NewsUrl(SIVANO_NEWS_URL);
const QLatin1StringView SiteUrl(SIVANO_SITE_URL);
const QLatin1StringView SupportEmail(SIVANO_SUPPORT_EMAIL);

namespace {
// Priority captions follow the language: the utility that names priorities
// reads these texts, which a language file changes in place.
const bool PriorityNamesTranslated = [] {
    TSUtils::SetPriorityNames({&PriorUndef, &PriorIdle, &PriorBelow, &PriorNormal, &PriorAbove, &PriorTopMost});
    return true;
}();
} // namespace

void RegisterStrings(TranslatorStrings &strings)
{
// The key is the variable name made into text by the preprocessor; the second form uses the shared
// key instead, so that key is added once per variable.
#define SIVANO_REGISTER_STRING(var, text) strings.add(QStringLiteral(#var), &var);
#define SIVANO_REGISTER_SECOND_STRING(var, key, text) strings.add(QStringLiteral(#key), &var);
    SIVANO_TRANSLATABLE_STRINGS(SIVANO_REGISTER_STRING, SIVANO_REGISTER_SECOND_STRING)
#undef SIVANO_REGISTER_STRING
#undef SIVANO_REGISTER_SECOND_STRING
    // The reasons the building blocks give inside these messages.
    for (const auto &[key, text] : Reasons::all())
        strings.add(key, text);
}

QString fillPlaceholder(const QString &text, QStringView placeholder, const QString &value)
{
    QString result = text;
    // replace works on the local copy and returns it, leaving the caller's text unchanged.
    return result.replace(placeholder.toString(), value, Qt::CaseInsensitive);
}

QString fillHtmlPlaceholder(const QString &text, QStringView placeholder, const QString &value)
{
    return fillPlaceholder(text, placeholder, value.toHtmlEscaped());
}

QString formatText(const QString &text, const QStringList &arguments)
{
    QString result;
    result.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Example: "Copy (%d) of %s" with arguments "2" and "a.txt" gives "Copy (2) of a.txt";
        // with only "2", the "%s" stays. A "%" at the very end, or before any other letter, is
        // copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        const QChar code = text.at(i + 1);
        if (code == QLatin1Char('%')) {
            result += c;
            ++i;
        } else if ((code == QLatin1Char('s') || code == QLatin1Char('d')) && next < arguments.size()) {
            result += arguments.at(next++);
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

QList<ExtensionGroup> extensionGroups()
{
    return {
        {&ExtTexts, QLatin1StringView(".txt,.html,.htm,.php,.phtml,.php3,.asp,.doc,.rtf")},
        {&ExtExecs, QLatin1StringView(".exe,.com")},
        {&ExtArchives, QLatin1StringView(".zip,.rar,.ace,.cab,.lha,.cab,.tgz,.tar,.bh")},
        {&ExtMultimedia, QLatin1StringView(".swf,.wav,.mid,.mod,.mp3,.mp2,.rmi,.wma")},
        {&ExtMovies, QLatin1StringView(".avi,.mpg,.mpeg,.asf,.wmv,.mov")},
        {&ExtImages, QLatin1StringView(".png,.jpg,.bmp,.pcx,.ico,.gif,.tif,.jpeg")},
        {&ExtScripts, QLatin1StringView(".js,.vbs")},
    };
}

} // namespace Strings
