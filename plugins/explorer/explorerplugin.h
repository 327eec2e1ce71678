#pragma once

#include "plugins/explorer/kitnamespace.h"
#include "plugins/explorer/explorertexts.h"

#include "base/xmldocument.h"
#include "contract/plugincore.h"
#include "contract/zrtranslator.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>
#include <type_traits>

class QWidget;

namespace SIVANO_EXPLORER_NS {

class TExplorerForm;

// What tells the three explorer libraries apart.
struct TExplorerTraits
{
    qint32 ImageIndex = -1;         // in the host's image list
    const char *ShortCut = "";      // QKeySequence text
    const char *Name = "";          // key of the host's menu translation
    const char *Caption = "";
    const char *Hint = "";
    const char *Title = "";
    const char *SettingsFile = "";  // in the program folder
    const char *SettingsRoot = "";
    const char *LanguageSuffix = "";  // "Languages/" + language + suffix
    const char *LogPrefix = "";     // of unhandled exceptions in the host log
    // Skin file names and the built-in images (resource paths) they
    // replace; no folder strip when FoldersSkin is null.
    const char *ToolsSkin = "";
    const char *ToolsResource = "";
    const char *GoSkin = "";
    const char *GoResource = "";
    const char *FoldersSkin = nullptr;
    const char *FoldersResource = nullptr;
    // The library's translatable texts.
    const TTextDefault *Texts = nullptr;
    int TextCount = 0;
    // Registers the library's built-in images (Q_INIT_RESOURCE).
    void (*InitResources)() = nullptr;
};

// The explorer library's one tool plug-in object: one menu entry that opens
// explorer windows, and what the windows share (the window list, the
// translator, the settings document, the tool-bar images and the texts).
// Windows reach it through Instance().
//
// No exception leaves it: every entry point, and every slot or notifier
// callback run through Guarded(), writes an exception to the host log with
// the library's prefix and carries on.
class TExplorerPlugin : public TPluginTools
{
public:
    TExplorerPlugin(TSivanoCore *core, const TExplorerTraits &traits);
    ~TExplorerPlugin() override;

    // The library's plug-in object; null before CreateClass and after the
    // host freed it.
    static TExplorerPlugin *Instance();

    const TExplorerTraits &Traits() const { return m_traits; }

    qint32 GetImageIndex(qint32 Index) override;
    QKeySequence GetShortCut(qint32 Index) override;
    TShortText GetName(qint32 Index) override;
    TShortText GetCaption(qint32 Index) override;
    TShortText GetHint(qint32 Index) override;
    void LoadOptions() override;
    void SaveOptions() override;
    void SetLanguage(const TShortText &Lang) override;
    void OptionsChanged() override {}
    // The host and every plug-in share one application object, whose event
    // loop already serves the windows: nothing to do.
    void Idle() override {}
    void ShowAbout() override {}
    void ShowOptions() override {}
    void SetSkin(const TShortText &Path) override;
    TShortText SendMessage(const TShortText &Msg, const TShortText &Param) override;
    QObject *GetObject() override { return nullptr; }
    qint32 GetMenuKind(qint32 Index) override;
    void Execute(qint32 Index) override;
    bool OpenUrl(const TShortText &Url) override;

    // Translates one window or dialog of the library.
    void TranslateForm(QWidget *Form);
    // Takes a destroyed window out of WindowList.
    void FormDestroyed(QObject *Form);

    // The settings file's full name.
    QString SettingsFileName() const;
    // The library's text of key, translated when a language file gave one.
    QString Text(const QString &key) const { return m_texts.text(key); }

    // Writes what() to the host log with the library's prefix.
    void LogException(const QString &what);

    // Every open window writes its state into Settings.
    void StoreWindows();
    // Closes every open window as the user would (each writes its state and
    // lets go of its downloads); windows that refuse are freed later with
    // the object.
    void CloseWindows();
    // While a window is open, its state is written to the settings file at
    // most this long after it changed, so a crash loses little.
    static constexpr int StateSaveMs = 1000;

    QList<TExplorerForm *> WindowList;  // open windows, in opening order
    ZrTranslator Translator;
    XmlDocument Settings;
    QImage ToolsBitmap;
    QImage GoBitmap;
    QImage FoldersBitmap;  // null in libraries without a folder tree

protected:
    // The library's explorer window, not yet shown.
    virtual TExplorerForm *CreateExplorer() = 0;

private:
    void applyImages(TExplorerForm *window) const;
    // Writes Settings when it differs from what was last written.
    void saveIfChanged();
    bool writeSettings(const QByteArray &data);

    // Runs while a window is open.
    QTimer m_stateTimer;
    // What the settings file holds since it was last written or read.
    QByteArray m_written;

    const TExplorerTraits &m_traits;
    TExplorerTexts m_texts;
};

// Runs f; an exception goes to the host log with the library's prefix and
// is never shown. Safe when no plug-in object exists.
void LogException(const QString &what);

template<typename F>
void Guarded(F &&f) noexcept
{
    try {
        f();
    } catch (const std::exception &e) {
        LogException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LogException(QStringLiteral("unknown exception"));
    }
}

// A slot for connect() that runs f through Guarded(); f takes the signal's
// arguments or none. The branch that drops the arguments holds no lambda:
// clang compiles a lambda inside a discarded branch all the same.
template<typename F>
auto guard(F f)
{
    return [f = std::move(f)](auto &&...args) {
        if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
            Guarded([&] { f(args...); });
        else
            Guarded(f);
    };
}

// The plug-in object of one library: traits give its constants, Window is
// the explorer window Execute opens.
template<typename Traits, typename Window>
class TPluginExplorer : public TExplorerPlugin
{
public:
    explicit TPluginExplorer(TSivanoCore *core)
        : TExplorerPlugin(core, Traits::Table)
    {
    }

protected:
    TExplorerForm *CreateExplorer() override { return new Window(); }
};

} // namespace SIVANO_EXPLORER_NS
