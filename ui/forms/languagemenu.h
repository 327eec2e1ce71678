#pragma once

#include "contract/zrtranslator.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QAction;
class QMenu;
class QTranslator;
class TfoMain;
class TImageList;

// The main window's translator, while the main window lives: it holds the
// language file applied last and translates each window the program opens
// (TSForm). Null without a main window.
const ZrTranslator *MainTranslator();

// View > Language in the main window: one item per language file of the
// program folder's Languages/, with its flag, and the change of language
// at run time.
class TLanguageMenu : public QObject
{
    Q_OBJECT

public:
    // menu: the Language menu; flags: the list the flags go into.
    TLanguageMenu(TfoMain *main, QMenu *menu, TImageList *flags);
    ~TLanguageMenu() override;

    const ZrTranslator &Translator() const { return m_translator; }

    // Reads the flags of Languages/Icons.xml and lists the language files,
    // once. Files whose name holds "_" (tips) and Icons.xml are none.
    void BuildLanguageMenu();
    // The language of an item, then the settings are written.
    void LanguageClick(QAction *item);
    // Applies a language by its file's base name to the controller, the
    // plug-ins, every window and the main window's own parts. A name that is
    // not a plain file name or whose file is missing or broken changes
    // nothing: the result is false, and error says why.
    bool SetLanguage(const QString &name, QString *error = nullptr);
    // At start-up the controller has applied the setting Language already:
    // the windows follow it.
    void ApplyStartLanguage();

    // Qt's own texts (standard buttons, file and input boxes) in the
    // language named like a language file ("French"), from Qt's
    // translations; none for English or a language Qt lacks.
    void LoadQtTexts(const QString &name);

    // The lower-cased names of the flags, in FlagImages order.
    QStringList FlagNames() const { return m_flagNames; }

    // Flags larger than this, or with more hex text, are skipped.
    static constexpr int MaxFlagSide = 64;
    static constexpr int MaxFlagHexChars = 64 * 1024;

private:
    void LoadFlags();
    bool LoadWindowsLanguage(const QString &file, QString *error = nullptr);
    void TranslateWindows();
    // Windows whose texts are made in code (counts, lists of the settings)
    // remake them: each top-level window gets a language change event.
    static void NotifyWindows();

    ZrTranslator m_translator;
    std::unique_ptr<QTranslator> m_qtTexts;
    TfoMain *m_main;
    QMenu *m_menu;
    TImageList *m_flags;
    QStringList m_flagNames;
    bool m_built = false;
};
