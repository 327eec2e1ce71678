/*
 * Implements the host interface in memory for plug-in tests. Settings live in one hash keyed by
 * name, or by "Section/Name" for plug-in sections, with booleans stored as "-1" and "0"; the
 * version option is answered from versionAnswer instead. Added downloads are built as
 * FakeDownloads and kept in directDownloads or singleDownloads until the destructor frees them.
 * Address helpers split strings rather than parse URLs.
 */
#include "fakesivanocore.h"

#include "fakedownload.h"

#include "base/utils.h"

// The identity text is scrambled once here, so GetOption("version") answers as the program does.
FakeSivanoCore::FakeSivanoCore()
    : versionAnswer(TSUtils::Scramble(QString::fromLatin1(SivanoIdentityText)))
{
}

// Both lists are copied and emptied before any Free call, so neither holds a download once freeing
// starts.
FakeSivanoCore::~FakeSivanoCore()
{
    const QList<FakeDownload *> downloads = directDownloads + singleDownloads;
    directDownloads.clear();
    singleDownloads.clear();
    for (FakeDownload *download : downloads)
        download->Free();
}

// Only direct downloads get Mode 5; the notifier goes through SetNotifier, which takes ownership
// and sets its Job to the download.
TPluginDownload *FakeSivanoCore::direct(const TShortText &url, TNotifier *notifier, bool freezed)
{
    if (refuseDirect)
        return nullptr;
    auto *download = new FakeDownload(url.toString());
    download->Mode = 5;
    download->Freezed = freezed;
    download->SetNotifier(notifier);
    directDownloads.append(download);
    return download;
}

TPluginDownload *FakeSivanoCore::single(const TShortText &url, bool freezed)
{
    if (refuseAdd)
        return nullptr;
    auto *download = new FakeDownload(url.toString());
    download->Freezed = freezed;
    singleDownloads.append(download);
    return download;
}

// Values are recorded even when refuseAdd makes the call return null.
TPluginDownload *FakeSivanoCore::AddDownloadValues(const TShortText &Url, const QStringList &Values)
{
    valueLists.append(Values);
    return single(Url, false);
}

void FakeSivanoCore::UrlReconstructInPlace(const QString &Base, QString &Link)
{
    Link = TSUtils::UrlReconstruct(Base, Link);
}

TPluginDownload *FakeSivanoCore::AddDirectDownload(const TShortText &Url, TNotifier *Notifier)
{
    return direct(Url, Notifier, false);
}

TPluginDownload *FakeSivanoCore::AddDirectDownloadFreezed(const TShortText &Url, TNotifier *Notifier)
{
    return direct(Url, Notifier, true);
}

QString FakeSivanoCore::key(const TShortText &section, const TShortText &name)
{
    return section.toString() + QLatin1Char('/') + name.toString();
}

void FakeSivanoCore::AddToLog(const TShortText &Text, qint32)
{
    log.append(Text.toString());
}

// The version name is checked before the hash, so a stored "version" option is never returned.
TShortText FakeSivanoCore::GetOption(const TShortText &Name, const TShortText &Default)
{
    if (Name.toString() == QLatin1String("version"))
        return versionAnswer;
    return options.value(Name.toString(), Default.toString());
}

// A missing or non-numeric entry falls back to Default: "12" gives 12, while "abc" or no entry
// gives Default.
qint64 FakeSivanoCore::GetOptionInt(const TShortText &Name, qint64 Default)
{
    bool ok = false;
    const qint64 value = options.value(Name.toString()).toLongLong(&ok);
    return ok ? value : Default;
}

// An empty or missing value gives Default; any other text except "0" reads true, so "-1" and "yes"
// both do.
bool FakeSivanoCore::GetOptionBool(const TShortText &Name, bool Default)
{
    const QString value = options.value(Name.toString());
    return value.isEmpty() ? Default : value != QLatin1String("0");
}

TShortText FakeSivanoCore::GetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Default)
{
    return options.value(key(Section, Name), Default.toString());
}

qint64 FakeSivanoCore::GetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Default)
{
    bool ok = false;
    const qint64 value = options.value(key(Section, Name)).toLongLong(&ok);
    return ok ? value : Default;
}

bool FakeSivanoCore::GetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Default)
{
    const QString value = options.value(key(Section, Name));
    return value.isEmpty() ? Default : value != QLatin1String("0");
}

void FakeSivanoCore::SetOption(const TShortText &Name, const TShortText &Value)
{
    options.insert(Name.toString(), Value.toString());
}

void FakeSivanoCore::SetOptionInt(const TShortText &Name, qint64 Value)
{
    options.insert(Name.toString(), QString::number(Value));
}

void FakeSivanoCore::SetOptionBool(const TShortText &Name, bool Value)
{
    options.insert(Name.toString(), Value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void FakeSivanoCore::SetOptionPlug(const TShortText &Section, const TShortText &Name, const TShortText &Value)
{
    options.insert(key(Section, Name), Value.toString());
}

void FakeSivanoCore::SetOptionPlugInt(const TShortText &Section, const TShortText &Name, qint64 Value)
{
    options.insert(key(Section, Name), QString::number(Value));
}

void FakeSivanoCore::SetOptionPlugBool(const TShortText &Section, const TShortText &Name, bool Value)
{
    options.insert(key(Section, Name), Value ? QStringLiteral("-1") : QStringLiteral("0"));
}

TShortText FakeSivanoCore::UrlExtractFileName(const TShortText &Url)
{
    return Url.toString().section(QLatin1Char('/'), -1);
}

TShortText FakeSivanoCore::UrlExtractHost(const TShortText &Url)
{
    QString text = Url.toString();
    const qsizetype marker = text.indexOf(QLatin1String("://"));
    if (marker >= 0)
        text = text.mid(marker + 3);
    return text.section(QLatin1Char('/'), 0, 0);
}
