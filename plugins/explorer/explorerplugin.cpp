/*
 * Implements the shared plug-in object of an explorer library: the traits give its constants, and
 * the object keeps the open windows, the translator, the settings document and the skin images.
 * Execute creates and prepares each window, adds it to WindowList and starts a timer. While a
 * window is open, the timer writes the settings file once a second, but only when the document
 * differs from what was last read or written. At program end, the open windows are closed and the
 * settings are saved; the destructor frees any windows that are still left.
 */
#include "plugins/explorer/explorerplugin.h"

#include "plugins/explorer/explorerform.h"

#include "base/programfolder.h"
#include "base/translatorstrings.h"
#include "contract/pluginlibrary.h"
#include "contract/sivanocore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace SIVANO_EXPLORER_NS {

namespace {

TExplorerPlugin *instance = nullptr;

// A skin file when the folder holds it and it loads, else the built-in one.
QImage skinImage(const QString &folder, const char *file, const char *resource)
{
    if (!folder.isEmpty()) {
        QString path = folder;
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += QLatin1String(file);
        if (QFileInfo(path).isFile()) {
            const QImage image(path);
            if (!image.isNull())
                return image;
        }
    }
    return QImage(QLatin1String(resource));
}

} // namespace

TExplorerPlugin::TExplorerPlugin(TSivanoCore *core, const TExplorerTraits &traits)
    : TPluginTools(core)
    , m_traits(traits)
{
    instance = this;
    Kind = pkTool;
    EntryCount = 1;
    Flags = 0;
    Title = QString::fromUtf8(traits.Title);
    if (traits.InitResources)
        traits.InitResources();
    for (int i = 0; i < traits.TextCount; ++i)
        m_texts.add(QString::fromUtf8(traits.Texts[i].Key), QString::fromUtf8(traits.Texts[i].Text));
    // The texts follow every language file the translator loads.
    m_texts.forEach([this](const QString &key, QString *text) { Translator.RegisterStrings(key, text); });
    Settings.setRootName(QString::fromUtf8(traits.SettingsRoot));
    // An empty path loads the built-in images.
    SetSkin(TShortText());
    m_stateTimer.setInterval(StateSaveMs);
    QObject::connect(&m_stateTimer, &QTimer::timeout, [this] { Guarded([this] { saveIfChanged(); }); });
    // The program is ending, whichever way: the windows close as the user
    // closes them, and what they wrote reaches the file.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The timer is the context object, so this connection ends when the plug-in object is
        // destroyed.
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_stateTimer, [this] {
            Guarded([this] {
                if (WindowList.isEmpty())
                    return;
                CloseWindows();
                SaveOptions();
            });
        });
    }
}

TExplorerPlugin::~TExplorerPlugin()
{
    m_stateTimer.stop();
    // Windows still open go with the object, before the library is unloaded.
    // The program's end closed them already (aboutToQuit); what is left here
    // is not asked to close: the host is partly gone by now.
    const QList<TExplorerForm *> windows = WindowList;
    WindowList.clear();
    for (TExplorerForm *window : windows) {
        // The destroyed handler captures this, which is being destroyed; cutting it off keeps
        // FormDestroyed from running during the deletes.
        QObject::disconnect(window, &QObject::destroyed, nullptr, nullptr);
        delete window;
    }
    if (instance == this)
        instance = nullptr;
}

TExplorerPlugin *TExplorerPlugin::Instance()
{
    return instance;
}

// With EntryCount 1, the entry index is ignored by this and the other Get methods.
qint32 TExplorerPlugin::GetImageIndex(qint32)
{
    return m_traits.ImageIndex;
}

QKeySequence TExplorerPlugin::GetShortCut(qint32)
{
    return QKeySequence(QString::fromLatin1(m_traits.ShortCut));
}

TShortText TExplorerPlugin::GetName(qint32)
{
    return TShortText(m_traits.Name);
}

TShortText TExplorerPlugin::GetCaption(qint32)
{
    return TShortText(m_traits.Caption);
}

TShortText TExplorerPlugin::GetHint(qint32)
{
    return TShortText(m_traits.Hint);
}

QString TExplorerPlugin::SettingsFileName() const
{
    return QDir(PluginLibrary::GetProgramFolder()).filePath(QLatin1String(m_traits.SettingsFile));
}

void TExplorerPlugin::LoadOptions()
{
    Guarded([this] {
        const QString file = SettingsFileName();
        if (QFileInfo(file).isFile()) {
            if (!Settings.loadFromFile(file))
                LogException(QStringLiteral("settings not read: ") + Settings.errorString());
        } else {
            Settings.clear();
        }
        // The root gets the library's name whether the file was read, was missing or failed to
        // load.
        Settings.setRootName(QString::fromUtf8(m_traits.SettingsRoot));
        // The loaded document becomes the baseline, so saveIfChanged writes nothing until
        // something really changes.
        m_written = Settings.saveToData();
    });
}

void TExplorerPlugin::SaveOptions()
{
    Guarded([this] {
        StoreWindows();
        writeSettings(Settings.saveToData());
    });
}

bool TExplorerPlugin::writeSettings(const QByteArray &data)
{
    XmlDocument::SaveOptions options;
    options.privateFile = true;  // histories and favourites hold passwords
    if (!Settings.saveToFile(SettingsFileName(), options)) {
        LogException(QStringLiteral("settings not written: ") + Settings.errorString());
        return false;
    }
    // The baseline moves only after a successful write, so a failed write is tried again on the
    // next tick.
    m_written = data;
    return true;
}

void TExplorerPlugin::saveIfChanged()
{
    // The timer stops with the last window; Execute starts it again.
    if (WindowList.isEmpty()) {
        m_stateTimer.stop();
        return;
    }
    StoreWindows();
    const QByteArray data = Settings.saveToData();
    if (data != m_written)
        writeSettings(data);
}

void TExplorerPlugin::StoreWindows()
{
    for (TExplorerForm *window : std::as_const(WindowList))
        Guarded([&] { window->SaveSettings(Settings.root()); });
}

void TExplorerPlugin::CloseWindows()
{
    // The loop runs over a copy, because closing a window can change WindowList.
    const QList<TExplorerForm *> windows = WindowList;
    for (TExplorerForm *window : windows) {
        // A window freed by an earlier one's close is not asked.
        if (WindowList.contains(window))
            Guarded([window] { window->close(); });
    }
}

void TExplorerPlugin::SetLanguage(const TShortText &Lang)
{
    Guarded([&] {
        const QString language = Lang.toString();
        // A name that fails this check never becomes part of a file path.
        if (!TranslatorStrings::isLanguageName(language))
            return;
        const QString file = ProgramFolder::installedFilePath(QStringLiteral("Languages/") + language
                                                              + QLatin1String(m_traits.LanguageSuffix));
        if (!QFileInfo(file).isFile())
            return;
        QString error;
        if (!Translator.LoadFromFile(file, &error)) {
            LogException(error);
            return;
        }
        for (TExplorerForm *window : std::as_const(WindowList)) {
            TranslateForm(window);
            // Translated captions change the menu buttons' widths, so the menu tool bar is sized
            // again.
            window->LayoutMenuToolBar();
        }
    });
}

void TExplorerPlugin::SetSkin(const TShortText &Path)
{
    Guarded([&] {
        const QString folder = Path.toString();
        ToolsBitmap = skinImage(folder, m_traits.ToolsSkin, m_traits.ToolsResource);
        GoBitmap = skinImage(folder, m_traits.GoSkin, m_traits.GoResource);
        // Without a folder strip, the folder image is null, and ApplyImages empties that window's
        // folder list.
        FoldersBitmap = m_traits.FoldersSkin ? skinImage(folder, m_traits.FoldersSkin, m_traits.FoldersResource) : QImage();
        for (TExplorerForm *window : std::as_const(WindowList))
            applyImages(window);
    });
}

TShortText TExplorerPlugin::SendMessage(const TShortText &, const TShortText &)
{
    return TShortText();
}

qint32 TExplorerPlugin::GetMenuKind(qint32)
{
    return 0;
}

bool TExplorerPlugin::OpenUrl(const TShortText &)
{
    return false;
}

void TExplorerPlugin::Execute(qint32)
{
    Guarded([this] {
        TExplorerForm *window = CreateExplorer();
        window->SetSivano(Core);
        // The settings are applied before the images and translation, and LayoutMenuToolBar runs
        // after TranslateForm so that the bar fits the translated captions.
        window->LoadSettings(Settings.root());
        window->RegisterForm();
        applyImages(window);
        TranslateForm(window);
        window->LayoutMenuToolBar();
        // Grid lines are on unless the host's "ShowGrids" option says otherwise.
        window->SetGridLines(Core->GetOptionBool(TShortText("ShowGrids"), true));
        WindowList.append(window);
        QObject::connect(window, &QObject::destroyed, [this](QObject *gone) { FormDestroyed(gone); });
        window->show();
        m_stateTimer.start();
    });
}

void TExplorerPlugin::TranslateForm(QWidget *Form)
{
    if (Form)
        Translator.Translate(Form);
}

void TExplorerPlugin::FormDestroyed(QObject *Form)
{
    // Only the addresses are compared; nothing is called through the dying window.
    WindowList.removeIf([Form](TExplorerForm *window) { return static_cast<QObject *>(window) == Form; });
}

void TExplorerPlugin::LogException(const QString &what)
{
    // This runs inside Guarded's catch handlers, so nothing may be thrown from here.
    try {
        if (Core)
            Core->AddToLog(TShortText(QString::fromUtf8(m_traits.LogPrefix) + what), 0);
    } catch (...) {
        // The log itself failed: nothing is left to tell.
    }
}

void TExplorerPlugin::applyImages(TExplorerForm *window) const
{
    window->ApplyImages(ToolsBitmap, FoldersBitmap, GoBitmap);
}

void LogException(const QString &what)
{
    // With no plug-in object, the message goes to the library's fallback log with no prefix.
    if (TExplorerPlugin *plugin = TExplorerPlugin::Instance())
        plugin->LogException(what);
    else
        PluginLibrary::logFailure(nullptr, what);
}

} // namespace SIVANO_EXPLORER_NS
