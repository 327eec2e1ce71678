#pragma once

#include <QString>

#include <functional>
#include <memory>

class ClipboardWatcher;
class TOptions;
struct TDownloadOptions;

// What applying the settings reaches in the rest of the program; the
// controller connects it. Unset hooks do nothing.
struct TSettingEffectsHost
{
    // The tray icon shown or hidden.
    std::function<void(bool active)> SetTrayActive;
    // The interception tests: a scheme a protocol plug-in serves, and an
    // extension among the monitored ones.
    std::function<bool(const QString &url)> IsSupportedUrl;
    std::function<bool(const QString &extension)> IsMonitoredExtension;
    // The controller's last intercepted address.
    std::function<QString()> LastUrl;
    std::function<void(const QString &url)> SetLastUrl;
    std::function<void(const QString &text, bool detail)> Log;
    // The prompting add step and the scheduling pass.
    std::function<void(const QString &url, const TDownloadOptions &options)> AddDownloadPrompt;
    std::function<void()> StartDownloads;
    // The program file that starting with the session runs.
    std::function<QString()> ProgramPath;
};

// Applies the settings that act on the system (the browser hooks, the
// clipboard watcher, the tray icon, starting with the session) whenever
// they are loaded or set; the options' OnApplySetting calls Apply. Failures
// to change the system are ignored: the setting keeps its new value.
class TSettingEffects
{
public:
    explicit TSettingEffects(TOptions *options, TSettingEffectsHost host = {});
    ~TSettingEffects();

    TSettingEffects(const TSettingEffects &) = delete;
    TSettingEffects &operator=(const TSettingEffects &) = delete;

    void setHost(TSettingEffectsHost host) { m_host = std::move(host); }

    void Apply(int index, bool value);

    void ApplyMonitorExplorer(bool on);
    void ApplyMonitorNetscape(bool on);
    void ApplyMonitorClipboard(bool on);
    void ApplyLaunchWindows(bool on);

    bool clipboardWatched() const { return m_clipboard != nullptr; }
    // One new clipboard text, as the watcher reports it.
    void ClipboardChanged(const QString &text);

    // The browser hooks' registry keys and values, kept in the user
    // registry under the names of the keys they stand for.
    static constexpr const char *ExplorerClassId = "{7DA25306-8523-4ADD-BC5B-8FBB8FF6B396}";
    static constexpr const char *NetscapeClassId = "{E1DF1D2C-CB76-459A-BFEA-69F0719F2575}";
    static constexpr const char *NetscapeAutomation = "Sivano.SivanoNetscape";
    static QString NameSpaceHandlerKey(const QString &scheme);
    static QString AutomationProtocolsKey();
    // Clipboard texts longer than this are no address worth a look.
    static constexpr qsizetype ClipboardTextCap = 8192;

private:
    TOptions *m_options = nullptr;
    TSettingEffectsHost m_host;
    std::unique_ptr<ClipboardWatcher> m_clipboard;
};
