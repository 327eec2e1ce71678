/*
 * Decides what happens to a text handed to the program from outside. Intercept drops empty text
 * and a repeat of the last taken text within RepeatGuardMs, then sorts by the first character. "!"
 * opens the add-filter view, "$" the add-addresses view, and "#" carries a referer and an address;
 * anything else is a plain link checked against the monitoring settings. An address already in
 * history or the queue asks the user first, and a taken one may pass through the add-download
 * prompt before the controller adds it. A text that is not taken may still be counted as Blocked
 * by the ad filters.
 */
#include "core/interceptor.h"

#include "base/commatext.h"
#include "base/datecodec.h"
#include "base/utils.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/records.h"
#include "core/adddownloaddialoginterface.h"
#include "core/downloadadder.h"
#include "core/engine/history.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/shortcuts.h"
#include "core/services/statistics.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "platform/virtualkeys.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

TSInterceptor::TSInterceptor(TSucker &owner) : m_owner(owner) {}

bool TSInterceptor::IsSupportedUrl(const QString &Url) const
{
    const QString scheme = urlScheme(Url);
    // An address is supported when it has a scheme that some loaded protocol plug-in handles.
    return !scheme.isEmpty() && m_owner.Plugins && m_owner.Plugins->protocolForScheme(scheme);
}

bool TSInterceptor::IsMonitoredExtension(const QString &Ext) const
{
    // An empty extension never matches, so addresses without one are not monitored.
    if (Ext.isEmpty())
        return false;
    for (const QString &mask : m_owner.Options->ExtList) {
        if (TSUtils::MatchMask(Ext, mask))
            return true;
    }
    return false;
}

void TSInterceptor::AddUrls(const QString &Text)
{
    m_owner.Windows->showAddUrls(Text);
    m_owner.Windows->selectViewForUrl(Text);
}

namespace {

// Text up to and including its last "/" or "\".
QString upToLastSeparator(const QString &text)
{
    const qsizetype last = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return text.left(last + 1);
}

// The extension of the file-name part of an address, with its dot; empty
// when it has none.
QString urlFileExtension(const QString &url)
{
    const QString name = TSUtils::UrlExtractFileName(url);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, "file.tar.gz" gives ".gz".
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

int TSInterceptor::Intercept(const QString &Text)
{
    m_owner.Log(QStringLiteral("Intercepted ") + Text, true);
    // InterceptClock, when set, supplies the time in place of the system clock.
    const QDateTime now = InterceptClock ? InterceptClock() : QDateTime::currentDateTime();
    // The guard compares whole texts, "#" prefix included, and applies only once LastUrlTime has
    // been set by a taken text.
    if (Text.isEmpty()
        || (Text == m_owner.LastUrl && m_owner.LastUrlTime.isValid()
            && m_owner.LastUrlTime.msecsTo(now) < RepeatGuardMs))
        return Blocked;

    int result = NotTaken;
    QString url = Text;
    QString referer;
    switch (Text.at(0).unicode()) {
    case '!':
        m_owner.Windows->showAddFilter(Text.mid(1));
        return NotTaken;
    case '$':
        AddUrls(Text);
        return NotTaken;
    case '#': {
        // For example, "#ref,addr" gives referer "ref" and address "addr". A single item is the
        // address alone, and its referer is derived below.
        const QStringList items = CommaText::split(Text.mid(1));
        if (items.size() < 2) {
            url = items.value(0);
        } else {
            referer = items.at(0);
            url = items.at(1);
        }
        // "#" texts are taken without the monitoring checks.
        result = Taken;
        break;
    }
    default: {
        result = Taken;
        // With the Ctrl-monitor setting on, a plain link is taken only while Control is held.
        if (m_owner.Options->GetBool(optMonitorCtrl) && !m_owner.ShortCuts->KeyHeld(VirtualKeys::KeyControl))
            result = NotTaken;
        // A link equal to the last taken text is never taken here, even after the repeat guard has
        // run out.
        if (Text == m_owner.LastUrl)
            result = NotTaken;
        if (result == Taken) {
            const QString lower = Text.toLower();
            // The scheme is checked in lower case and the extension upper-cased for the masks. Any
            // "?" rules out the address.
            const bool monitored = IsSupportedUrl(lower) && !m_owner.Options->GetBool(optMonitorDisabled)
                                   && IsMonitoredExtension(urlFileExtension(Text).toUpper())
                                   && !lower.contains(QLatin1Char('?'));
            result = monitored ? Taken : NotTaken;
        }
        if (result == Taken) {
            for (const QString &pattern : m_owner.Options->IgnoreList) {
                if (TSUtils::MatchWildcard(pattern, Text)) {
                    result = NotTaken;
                    break;
                }
            }
        }
        break;
    }
    }

    // A known address: the user decides.
    bool asked = false;
    bool declined = false;
    bool updateMode = false;
    if (result == Taken) {
        // The queue is searched only when history has no entry, so inQueue is true just for queued
        // addresses that are not in history.
        TSHistoryItem *item = m_owner.History->FindByUrl(url);
        TPluginDownload *queued = item ? nullptr : m_owner.Plugins->FindDownload(url);
        if (item || queued) {
            asked = true;
            switch (m_owner.Windows->askAddAgain(url, queued != nullptr)) {
            // Update re-adds the address with the history entry's date applied further below.
            // Priority raises the queued download by one, capped at 5, and adds nothing. Any
            // answer outside the four leaves the text not taken.
            case AddUpdate:
                updateMode = true;
                break;
            case AddAgain:
                break;
            case AddCancel:
                declined = true;
                break;
            case AddPriority:
                if (queued)
                    queued->Priority = quint8(std::min(queued->Priority + 1, 5));
                declined = true;
                break;
            default:
                result = NotTaken;
                break;
            }
        }
    }

    // Leech sites hand files out through one script; the user's own answer
    // to the add-again question stands.
    if (result == NotTaken && !asked && m_owner.Options->GetBool(optMonitorLeech)
        && !m_owner.Options->GetBool(optMonitorDisabled)
        && TSUtils::UrlExtractFileName(url) == QLatin1String("download.cgi")) {
        result = Taken;
        referer = upToLastSeparator(url);
    }
    // Without an explicit referer, the address's own folder serves as one.
    if (referer.isEmpty())
        referer = upToLastSeparator(url);

    TDownloadOptions record;
    record.Referer = referer;
    record.Priority = quint8(m_owner.Options->GetInt(optDownloadPriority));
    record.AutoStart = m_owner.Options->GetBool(optDownAutoStart);
    record.AutoExecute = m_owner.Options->GetBool(optDownAutoExecute);

    if (result == Taken && !declined) {
        bool add = true;
        if (m_owner.Options->GetBool(optMonitorPrompt)) {
            std::unique_ptr<AddDownloadDialogInterface> dialog = m_owner.Windows->createAddDownloadDialog();
            dialog->SetParams(record);
            dialog->setUrl(url);
            dialog->SetFileName(TSDownloadAdder::LocalFileFor(m_owner.Options->GetStr(optDownloadDir), url));
            dialog->setReferer(referer);
            dialog->SetPriority(record.Priority);
            const int answer = dialog->exec();
            // On Ok the prompt's settings are used, and its auto-start and auto-execute choices
            // become the new defaults. Ignore adds nothing but keeps the text taken, so the ad
            // filters below skip it; every other answer makes it not taken.
            if (answer == AddDownloadDialogInterface::Ok) {
                dialog->GetParams(record);
                m_owner.Options->SetBool(optDownAutoStart, record.AutoStart);
                m_owner.Options->SetBool(optDownAutoExecute, record.AutoExecute);
            } else {
                add = false;
                if (answer != AddDownloadDialogInterface::Ignore)
                    result = NotTaken;
            }
        }
        // When the controller adds nothing, LastUrl stays unchanged and no hint, sound or
        // scheduling follows.
        TPluginDownload *download = add ? m_owner.AddDownload(url, referer, &record, {}, nullptr) : nullptr;
        if (download) {
            m_owner.LastUrl = Text;
            m_owner.LastUrlTime = now;
            if (updateMode) {
                if (TSHistoryItem *item = m_owner.History->FindByUrl(url)) {
                    // In update mode the download gets the history entry's date as MinDate. Its
                    // file name is cleared and then derived afresh from the address.
                    download->MinDate = DateCodec::toDays(item->Date);
                    download->SetFileName(QString());
                    download->SetFileName(download->GetLocalName(download->Url));
                }
            }
            if (m_owner.Options->GetBool(optHintNewDownload)) {
                const QString name = QFileInfo(download->FileName.toString()).fileName();
                m_owner.Notify(Strings::HintAdded, Strings::fillPlaceholder(Strings::HintCaptured, u"%url%", name));
            }
            m_owner.PlaySound(QStringLiteral("DownAdded"));
            if (m_owner.Options->GetBool(optAutoRestore))
                QTimer::singleShot(0, [] {
                    if (Sucker)
                        Sucker->Windows->restoreApplication();
                });
            m_owner.StartDownloads();
        }
    }

    if (result == NotTaken && m_owner.Options->GetBool(optFiltering)) {
        const TShortCuts &keys = *m_owner.ShortCuts;
        // Holding the banners shortcut's modifiers while it is active lets the text through
        // unfiltered.
        const bool bypass = keys.BannersActive() && keys.ModifiersDown(keys.BannersKey());
        if (!bypass) {
            for (const QString &pattern : m_owner.Options->Filters) {
                if (TSUtils::MatchWildcard(pattern, Text)) {
                    // The first matching filter counts one ad and ends the search.
                    m_owner.Statistics->AddAd();
                    result = Blocked;
                    break;
                }
            }
        }
    }
    return result;
}
