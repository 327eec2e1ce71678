/*
 * Builds the language menu from the language files in the program's Languages folder, with flag
 * icons decoded from Icons.xml, and switches the program's texts when an entry is chosen.
 * SetLanguage loads the window translation first, then has the controller apply the language,
 * installs Qt's own texts, retranslates the open windows and refreshes the main window.
 * ApplyStartLanguage does only the window and Qt parts, at start-up, for a saved language other
 * than English. A pointer to the live menu, kept in the file, lets MainTranslator reach the
 * translator from elsewhere.
 */
#include "ui/forms/languagemenu.h"

#include "base/programfolder.h"
#include "base/translatorstrings.h"
#include "base/xmldocument.h"
#include "contract/zrtranslator.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/controls/imagelist.h"
#include "ui/forms/main.h"
#include "ui/forms/openforms.h"
#include "ui/forms/pluginmenus.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTranslator>

namespace {

// A flag from its bitmap file in hex text; null when the text or the
// picture is too large or broken. The size is read from the header, so a
// large picture is never decoded.
QImage decodeFlag(const QString &hex)
{
    const QString text = hex.trimmed();
    // The length is checked before any decoding, so oversized text is dropped at once.
    if (text.isEmpty() || text.size() > TLanguageMenu::MaxFlagHexChars)
        return QImage();
    QByteArray data = QByteArray::fromHex(text.toLatin1());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > TLanguageMenu::MaxFlagSide
        || size.height() > TLanguageMenu::MaxFlagSide)
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // The colour of the top-left pixel is the background.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Every pixel of the same colour as the top-left one becomes fully transparent.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        // After the conversion to ARGB32 each pixel is one QRgb, so a scan line can be walked as
        // an array.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

// The language Qt knows under the English name a language file has
// ("French"); C when none.
QLocale::Language qtLanguage(const QString &name)
{
    // A linear search over every language after C; the comparison ignores case, so "french" finds
    // French.
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = QLocale::Language(l);
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0)
            return language;
    }
    return QLocale::C;
}

// The language menu of the main window that lives.
TLanguageMenu *current = nullptr;

} // namespace

const ZrTranslator *MainTranslator()
{
    // The result is null when no language menu exists.
    return current ? &current->Translator() : nullptr;
}

TLanguageMenu::TLanguageMenu(TfoMain *main, QMenu *menu, TImageList *flags)
    : QObject(main)
    , m_main(main)
    , m_menu(menu)
    , m_flags(flags)
{
    // The newest menu becomes the current one.
    current = this;
}

TLanguageMenu::~TLanguageMenu()
{
    // The pointer is cleared only if no newer menu has taken its place.
    if (current == this)
        current = nullptr;
}

void TLanguageMenu::BuildLanguageMenu()
{
    // The menu is built once; later calls do nothing.
    if (m_built || !m_menu)
        return;
    m_built = true;
    // The flags are loaded first because the loop below looks names up in m_flagNames.
    LoadFlags();
    const QDir folder(ProgramFolder::installedFilePath(QStringLiteral("Languages")));
    // Case-sensitive, as the file is looked for under its base name + ".xml".
    const QStringList files = folder.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString &file : files) {
        // chopped(4) drops ".xml", so "french.xml" gives "french".
        const QString name = file.chopped(4);
        if (file.compare(QLatin1String("icons.xml"), Qt::CaseInsensitive) == 0 || name.contains(QLatin1Char('_'))
            || !TranslatorStrings::isLanguageName(name))
            continue;
        // The first letter is raised, so "french" shows as "French"; the action's data keeps the
        // file's name for SetLanguage.
        const QString caption = name.left(1).toUpper() + name.mid(1);
        auto *item = new QAction(caption, m_menu);
        item->setStatusTip(caption);
        item->setData(name);
        // A name's place in m_flagNames is its image's index, because LoadFlags appends to both
        // lists together.
        const int flag = int(m_flagNames.indexOf(name.toLower()));
        if (flag >= 0 && m_flags)
            item->setIcon(m_flags->Icon(flag));
        connect(item, &QAction::triggered, this, [this, item] { LanguageClick(item); });
        m_menu->addAction(item);
    }
}

void TLanguageMenu::LoadFlags()
{
    const QString file = ProgramFolder::installedFilePath(QStringLiteral("Languages/Icons.xml"));
    if (!QFileInfo(file).isFile())
        return;
    XmlDocument document;
    if (!document.loadFromFile(file)) {
        if (Sucker)
            Sucker->Log(QStringLiteral("Flags not loaded: ") + document.errorString());
        return;
    }
    QList<QImage> images;
    for (const XmlElement *element : document.root()->children()) {
        const QImage flag = decodeFlag(element->value());
        // A skipped flag adds neither an image nor a name, so the two lists stay aligned.
        if (flag.isNull()) {
            if (Sucker)
                Sucker->Log(QStringLiteral("Flag skipped: ") + element->name());
            continue;
        }
        images << flag;
        m_flagNames << element->name().toLower();
    }
    if (m_flags)
        m_flags->SetImages(images);
}

void TLanguageMenu::LanguageClick(QAction *item)
{
    if (!item || !Sucker)
        return;
    // The user chose this language: a file that does not read says so.
    QString error;
    if (!SetLanguage(item->data().toString(), &error))
        Sucker->Windows->showMessage(Strings::formatText(Strings::ErrorLanguage, {item->text(), error}));
    // The options are saved whether or not the language was applied.
    Sucker->SaveToFile(Sucker->OptionsFile, false);
}

bool TLanguageMenu::SetLanguage(const QString &name, QString *error)
{
    if (!Sucker)
        return false;
    const QString file = TranslatorStrings::languageFile(name);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        const QString why = QStringLiteral("Language not applied: no language file for ") + name;
        Sucker->Log(why);
        if (error)
            *error = why;
        return false;
    }
    // The windows' texts first: a file that does not read leaves everything
    // in the language it was.
    if (!LoadWindowsLanguage(file, error))
        return false;
    // The setting, the program's messages and the plug-ins.
    if (!Sucker->ApplyLanguage(name))
        return false;
    // Qt's texts and the windows change only after the controller has accepted the language.
    LoadQtTexts(name);
    TranslateWindows();
    m_main->PluginMenus()->TranslatePluginMenus(m_translator);
    m_main->RefreshView();
    m_main->UpdateBarCaptions();
    m_main->LayoutMenuBar();
    return true;
}

void TLanguageMenu::ApplyStartLanguage()
{
    if (!Sucker)
        return;
    const QString name = Sucker->Options->GetStr(optLanguage);
    // English is the built-in language, and a start language that was refused is not loaded again.
    if (name.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0 || Sucker->StartLanguageRefused)
        return;
    const QString file = TranslatorStrings::languageFile(name);
    // Failures here are only logged, by LoadWindowsLanguage; the user gets no message.
    if (file.isEmpty() || !QFileInfo(file).isFile() || !LoadWindowsLanguage(file))
        return;
    LoadQtTexts(name);
    TranslateWindows();
    m_main->UpdateBarCaptions();
    m_main->LayoutMenuBar();
}

bool TLanguageMenu::LoadWindowsLanguage(const QString &file, QString *error)
{
    QString why;
    if (m_translator.LoadFromFile(file, &why))
        return true;
    if (Sucker)
        Sucker->Log(why + QStringLiteral(" (") + file + QLatin1Char(')'));
    if (error)
        *error = why;
    return false;
}

void TLanguageMenu::TranslateWindows()
{
    m_translator.Translate(m_main);
    // OpenForms() is asked at each step, and null entries are skipped.
    for (int i = 0; i < OpenForms().count(); ++i) {
        if (QWidget *form = OpenForms().item(i))
            m_translator.Translate(form);
    }
    NotifyWindows();
}

void TLanguageMenu::NotifyWindows()
{
    // Every widget, as when Qt's own texts change: the parts of a window
    // that show program messages refill themselves.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // QPointer lets a widget deleted while an earlier one handles its event be skipped rather
        // than reached.
        QList<QPointer<QWidget>> widgets{window};
        for (QWidget *child : window->findChildren<QWidget *>())
            widgets << child;
        for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
            QEvent change(QEvent::LanguageChange);
            if (widget)
                QCoreApplication::sendEvent(widget, &change);
        }
    }
}

void TLanguageMenu::LoadQtTexts(const QString &name)
{
    // The previous Qt translator is removed before any new one is loaded, so a failed load leaves
    // Qt's texts in English.
    if (m_qtTexts) {
        QCoreApplication::removeTranslator(m_qtTexts.get());
        m_qtTexts.reset();
    }
    const QLocale::Language language = qtLanguage(name);
    // English needs no Qt translation, and C means the name matched no language.
    if (language == QLocale::C || language == QLocale::English)
        return;
    auto texts = std::make_unique<QTranslator>();
    // The load looks for the qtbase files for that language, joined with "_", in Qt's translations
    // folder.
    if (!texts->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        if (Sucker)
            Sucker->Log(QStringLiteral("No Qt texts in ") + name + QStringLiteral(": standard buttons stay in English"));
        return;
    }
    // The translator is installed only after a successful load; m_qtTexts keeps ownership so that
    // the next call can remove it.
    QCoreApplication::installTranslator(texts.get());
    m_qtTexts = std::move(texts);
}
