/*
 * Turns five boolean settings into effects on the system and watches the clipboard for addresses.
 * Apply sends each option index to one method, and any index not listed is ignored. The browser
 * hooks register a COM server from the program folder and write or clear registry values through
 * UserRegistry. The clipboard setting owns a ClipboardWatcher whose callback is ClipboardChanged,
 * while the tray and session start go through the host's hooks. ClipboardChanged passes a text
 * through size, scheme, repeat and extension tests, then logs it, records it as the last address
 * and adds it as a download.
 */
#include "core/settingeffects.h"

#include "contract/records.h"
#include "base/filesafety.h"
#include "core/options.h"
#include "base/programfolder.h"
#include "base/utils.h"
#include "platform/autostart.h"
#include "platform/clipboardwatcher.h"
#include "platform/userregistry.h"

#include <QFileInfo>

namespace {

// Both schemes get the same handler entries.
const QString Schemes[] = {QStringLiteral("http"), QStringLiteral("ftp")};

} // namespace

// The host is moved in; setHost may replace it later.
TSettingEffects::TSettingEffects(TOptions *options, TSettingEffectsHost host)
    : m_options(options), m_host(std::move(host))
{
}

TSettingEffects::~TSettingEffects() = default;

QString TSettingEffects::NameSpaceHandlerKey(const QString &scheme)
{
    return QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Classes/PROTOCOLS/Name-Space Handler/") + scheme;
}

QString TSettingEffects::AutomationProtocolsKey()
{
    return QStringLiteral("HKEY_CURRENT_USER/Software/Netscape/Netscape Navigator/Automation Protocols");
}

void TSettingEffects::Apply(int index, bool value)
{
    switch (index) {
    case optMonitorExplorer:
        ApplyMonitorExplorer(value);
        break;
    case optMonitorNetscape:
        ApplyMonitorNetscape(value);
        break;
    case optMonitorClipboard:
        ApplyMonitorClipboard(value);
        break;
    case optMinimizeTray:
        if (m_host.SetTrayActive)
            m_host.SetTrayActive(value);
        break;
    case optLaunchWindows:
        ApplyLaunchWindows(value);
        break;
    default:
        break;
    }
}

void TSettingEffects::ApplyMonitorExplorer(bool on)
{
    const QString classId = QString::fromLatin1(ExplorerClassId);
    // Turning on registers the COM server before the keys that name its class id are written.
    // Turning off removes only the keys and leaves the registration.
    if (on)
        TSUtils::RegisterComServer(classId, ProgramFolder::filePath(QStringLiteral("SivanoIE.Dll")));
    UserRegistry registry;
    for (const QString &scheme : Schemes) {
        const QString key = NameSpaceHandlerKey(scheme) + QStringLiteral("/Sivano/");
        if (on) {
            registry.setValue(key + QStringLiteral("CLSID"), classId);
            registry.setValue(key + QStringLiteral("Pattern1"), QStringLiteral("*"));
        } else {
            // chopped(1) drops the trailing slash, so the handler subkey itself is removed
            // together with both its values.
            registry.remove(key.chopped(1));
        }
    }
}

void TSettingEffects::ApplyMonitorNetscape(bool on)
{
    const QString automation = QString::fromLatin1(NetscapeAutomation);
    const QString key = AutomationProtocolsKey() + QLatin1Char('/');
    UserRegistry registry;
    if (on) {
        TSUtils::RegisterComServer(QString::fromLatin1(NetscapeClassId),
                                   ProgramFolder::filePath(QStringLiteral("SivanoNS.Dll")));
        registry.setValue(key + QStringLiteral("ftp"), automation);
        registry.setValue(key + QStringLiteral("http"), automation);
        return;
    }
    // Only values that still name this program are emptied; another
    // program's claim stays.
    for (const QString &name : {QStringLiteral("http"), QStringLiteral("ftp")}) {
        // A matching value is set to an empty string rather than deleted.
        if (registry.hasValue(key + name) && registry.value(key + name).toString() == automation)
            registry.setValue(key + name, QString());
    }
}

void TSettingEffects::ApplyMonitorClipboard(bool on)
{
    // Turning on a second time keeps the running watcher. Turning off destroys it, which ends the
    // callbacks that capture this.
    if (on && !m_clipboard)
        m_clipboard = std::make_unique<ClipboardWatcher>([this](const QString &text) { ClipboardChanged(text); });
    else if (!on)
        m_clipboard.reset();
}

void TSettingEffects::ApplyLaunchWindows(bool on)
{
    // Without a ProgramPath hook, an empty path is passed.
    Autostart::setEnabled(on, m_host.ProgramPath ? m_host.ProgramPath() : QString());
}

void TSettingEffects::ClipboardChanged(const QString &text)
{
    // Empty texts and texts over 8192 characters are dropped before any hook runs.
    if (text.isEmpty() || text.size() > ClipboardTextCap)
        return;
    if (!m_host.IsSupportedUrl || !m_host.IsSupportedUrl(text))
        return;
    // A text equal to the last intercepted address is ignored, so copying the same link again adds
    // nothing.
    if (m_host.LastUrl && m_host.LastUrl() == text)
        return;
    // The address is lowercased so both the extension test and the executable test see lowercase.
    // A file name "Setup.EXE" gives suffix "exe" and extension ".exe". A name without a dot gives
    // an empty extension, which is still handed to IsMonitoredExtension.
    const QString fileName = TSUtils::UrlExtractFileName(text.toLower());
    const QString suffix = QFileInfo(fileName).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    if (!m_host.IsMonitoredExtension || !m_host.IsMonitoredExtension(extension))
        return;
    // The log masks logins and escapes control characters.
    if (m_host.Log)
        m_host.Log(QStringLiteral("From Clipboard ") + text, true);
    if (m_host.SetLastUrl)
        m_host.SetLastUrl(text);
    TDownloadOptions options;
    options.Count = 1;
    // Without options, the download keeps the TDownloadOptions defaults apart from Count 1.
    if (m_options) {
        options.AutoStart = m_options->GetBool(optDownAutoStart);
        options.AutoExecute = m_options->GetBool(optDownAutoExecute);
    }
    // Whatever the user's default, a program or script that arrived through
    // the clipboard is never opened on its own.
    if (FileSafety::isExecutableOrScript(fileName))
        options.AutoExecute = false;
    // The scheduling pass runs after the prompted add even when the prompt added nothing.
    if (m_host.AddDownloadPrompt)
        m_host.AddDownloadPrompt(text, options);
    if (m_host.StartDownloads)
        m_host.StartDownloads();
}
