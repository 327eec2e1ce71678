/*
 * Reads and writes the controller's settings document. LoadFromFile checks the file on disk, sets
 * a broken one aside and goes on with an empty document, then LoadOptions hands each named child
 * element to its owner in a fixed order, settles the language, loads the projects and loads the
 * indexed options last. SaveOptions writes the same parts back under an "Options" root, SaveToFile
 * puts them in a private file, and Save writes nothing until a load has set the controller's
 * Loaded flag.
 */
#include "core/optionsdocument.h"

#include "base/brokenfile.h"
#include "base/programfolder.h"
#include "base/translatorstrings.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/projects.h"
#include "core/logger.h"
#include "core/options.h"
#include "core/services/popup.h"
#include "core/services/shortcuts.h"
#include "core/services/skins.h"
#include "core/services/statistics.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "platform/userregistry.h"

#include <QFileInfo>
#include <QLocale>

TSOptionsDocument::TSOptionsDocument(TSucker &owner) : m_owner(owner) {}

// The file name is recorded before anything is read, so it is kept even when the file is missing
// or broken. A missing file is not an error: LoadOptions still runs and every owner falls back to
// its defaults.
void TSOptionsDocument::LoadFromFile(const QString &FileName)
{
    m_owner.OptionsFile = FileName;
    XmlDocument doc;
    if (QFileInfo::exists(FileName)) {
        QString error;
        // A file that parses but whose root is not named "Options" (compared without case) counts
        // as broken, just as a parse error does.
        if (!doc.loadFromFile(FileName))
            error = doc.errorString();
        else if (doc.root()->name().compare(QLatin1String("Options"), Qt::CaseInsensitive) != 0)
            error = Strings::OptionsNotSettings;
        if (!error.isEmpty()) {
            // The document is cleared before the file is set aside, so no part of the broken file
            // reaches the owners.
            doc.clear();
            setBrokenOptionsAside(FileName, error);
        }
    }
    LoadOptions(doc.root());
}

QString TSOptionsDocument::BrokenOptionsName(const QString &FileName)
{
    return BrokenFile::asideName(FileName);
}

// The user's file is never written over unseen: it moves aside, and the
// user is told where it went. The language chosen is in that file: the
// message speaks the desktop's language.
void TSOptionsDocument::setBrokenOptionsAside(const QString &fileName, const QString &error)
{
    const auto translated = [](const char *key, const QString &english) {
        return TranslatorStrings::systemText(QString::fromLatin1(key), english);
    };
    // Only the known root-name message has a translation key; a parser error text is shown as it
    // came.
    const QString why = error == Strings::OptionsNotSettings ? translated("OptionsNotSettings", error) : error;
    // An empty result means the file could not be kept, and the message then names no backup.
    const QString backup = BrokenFile::keep(fileName, true);
    const QString text = backup.isEmpty()
                             ? Strings::formatText(translated("OptionsBrokenNotKept", Strings::OptionsBrokenNotKept),
                                                   {fileName, why})
                             : Strings::formatText(translated("OptionsBroken", Strings::OptionsBroken),
                                                   {fileName, why, backup});
    m_owner.Log(text);
    m_owner.Windows->showMessage(text);
}

void TSOptionsDocument::LoadOptions(const XmlElement *Root)
{
    m_owner.Log(QStringLiteral("MAIN Load Options "), true);
    // With a null root every part is null, so a missing document loads the same way as an empty
    // one.
    const auto part = [Root](const char *name) {
        return Root ? Root->child(QString::fromLatin1(name)) : nullptr;
    };
    // Owners load in this order; a missing element loads nothing.
    // Without a stored element the skins still apply the built-in look.
    m_owner.Skins->LoadFromXml(part("Skins"));
    // Without a stored element the default hot keys are still registered.
    m_owner.ShortCuts->LoadFromXml(part("Shortcuts"));
    if (const XmlElement *e = part("History"))
        m_owner.History->LoadFromXml(e);
    if (const XmlElement *e = part("Sounds")) {
        m_owner.Sounds->assign(*e);
        m_owner.Sounds->setName(QStringLiteral("Sounds"));
    }
    if (const XmlElement *e = part("HistoryCats"))
        m_owner.HistoryCats->LoadFromXml(e);
    if (const XmlElement *e = part("Popups"))
        m_owner.Popup->LoadFromXml(e);
    if (const XmlElement *e = part("Statistics"))
        m_owner.Statistics->LoadFromXml(e);

    // The language is decided before the settings load, which keeps it.
    m_owner.Options->FirstLaunch = false;
    const XmlElement *language = part("Language");
    // The language falls back to "English" when the document has none; on a first run
    // applyFirstLaunch may replace it, and Options->LoadFromXml keeps whatever is set here.
    m_owner.Options->SetStr(optLanguage, language ? language->value() : QStringLiteral("English"));
    applyFirstLaunch();

    // Loaded becomes true only after the projects load, and Save checks it, so a failure before
    // this point never writes defaults over the user's file.
    m_owner.Projects->LoadFromXml(part("Projects"));
    m_owner.Loaded = true;
    m_owner.UpdateTrayIcon();
    // The indexed options load last, after every owner has its part, and this call also applies
    // the options that act on the system.
    m_owner.Options->LoadFromXml(Root);
    m_owner.Logger().ReleaseHeld();
    // Stands for a received-bytes report of no bytes: the tick runs once.
    m_owner.Refresh();
    m_owner.Log(TSUtils::GetVersionString() + QLatin1Char(' ') + Strings::LogStart);
}

void TSOptionsDocument::applyFirstLaunch()
{
    // Only the presence of the registry value matters: it is written on the first run, so every
    // later run returns here. A French desktop locale then picks French; any other locale keeps
    // the language set before.
    UserRegistry key;
    if (key.hasValue(QStringLiteral("FirstLaunch")))
        return;
    key.setValue(QStringLiteral("FirstLaunch"), qint32(0));
    if (QLocale().language() == QLocale::French)
        m_owner.Options->SetStr(optLanguage, QStringLiteral("French"));
    m_owner.Options->FirstLaunch = true;
}

void TSOptionsDocument::SaveOptions(XmlElement *Root, bool SaveProjects)
{
    // The controller's hook runs before any part is written, so whatever it changes is saved too.
    if (m_owner.OnSaveBounds)
        m_owner.OnSaveBounds(&m_owner);
    // The same root name that LoadFromFile requires.
    Root->setName(QStringLiteral("Options"));
    Root->setAttribute(QStringLiteral("Version"), QStringLiteral("1.1"));
    m_owner.ShortCuts->SaveToXml(Root->addChild(QStringLiteral("Shortcuts")));
    m_owner.Projects->SaveToXml(Root->addChild(QStringLiteral("Projects")), SaveProjects);
    m_owner.History->SaveToOptions(Root->addChild(QStringLiteral("History")));
    Root->addChild(QStringLiteral("Sounds"))->assign(*m_owner.Sounds);
    m_owner.Popup->SaveToXml(Root->addChild(QStringLiteral("Popups")));
    m_owner.Statistics->SaveToXml(Root->addChild(QStringLiteral("Statistics")));
    m_owner.Skins->SaveToXml(Root->addChild(QStringLiteral("Skins")));
    m_owner.HistoryCats->SaveToXml(Root->addChild(QStringLiteral("HistoryCats")));
    // The options go last and append straight to the root: "Plugins" first, then one element per
    // option that has a value.
    m_owner.Options->SaveToXml(Root);
}

bool TSOptionsDocument::SaveToFile(const QString &FileName, bool SaveProjects)
{
    XmlDocument doc(QStringLiteral("Options"));
    SaveOptions(doc.root(), SaveProjects);
    XmlDocument::SaveOptions how;
    how.privateFile = true;  // proxy passwords and logins are stored as typed
    // On failure the reason is logged and false is returned; nothing is shown to the user.
    if (doc.saveToFile(FileName, how))
        return true;
    m_owner.Log(QStringLiteral("Options not saved: ") + doc.errorString());
    return false;
}

void TSOptionsDocument::Save()
{
    if (!m_owner.Loaded) {
        m_owner.Log(QStringLiteral("Options not saved: they were never loaded"), true);
        return;
    }
    SaveToFile(ProgramFolder::filePath(QStringLiteral("Options.xml")), true);
}
