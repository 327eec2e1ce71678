#include "ui/forms/mainpages.h"

#include "base/programfolder.h"
#include "base/utils.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"
#include "ui/controls/pageview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrlQuery>

namespace {

// A value of a form body, encoded before the query takes it: every
// character but the unreserved ones, so that "&", "=", "+" and "%" in a
// value stay inside it.
QString formValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QUrlQuery query;
    for (const auto &[name, value] : fields)
        query.addQueryItem(name, formValue(value));
    return query.toString(QUrl::FullyEncoded).toLatin1();
}

} // namespace

TMainPages::TMainPages(PageView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_newsUrl(QString(Strings::NewsUrl))
    , m_supportUrl(QString(Strings::SupportUrl))
{
    // Links clicked on a page take the same road as the commands below.
    if (m_view)
        m_view->SetOpener([](const QUrl &url) { OpenAddress(url); });
}

TMainPages::~TMainPages() = default;

void TMainPages::SetAddresses(const QUrl &news, const QUrl &support)
{
    m_newsUrl = news;
    m_supportUrl = support;
}

QByteArray TMainPages::NewsBody(const QString &language, quint32 versionMS, quint32 versionLS)
{
    return formBody({{QStringLiteral("lang"), language},
                     {QStringLiteral("major"), QString::number(versionMS >> 16)},
                     {QStringLiteral("minor"), QString::number(versionMS & 0xFFFF)},
                     {QStringLiteral("release"), QString::number(versionLS >> 16)},
                     {QStringLiteral("build"), QString::number(versionLS & 0xFFFF)}});
}

QByteArray TMainPages::SupportBody(const QString &language)
{
    return formBody({{QStringLiteral("lang"), language}});
}

QString TMainPages::AboutResource(const QString &language)
{
    return QStringLiteral(":/ABOUT_") + language.toUpper() + QStringLiteral("_HTML");
}

QString TMainPages::HelpFile(const QString &folder, const QString &language)
{
    const QString lower = language.toLower();
    const QString manual = QDir(folder).filePath(QStringLiteral("Help/"));
    if (lower == QLatin1String("french"))
        return manual + QStringLiteral("fr/index.html");
    if (lower == QLatin1String("english"))
        return manual + QStringLiteral("en/index.html");
    return manual + QStringLiteral("index.html");
}

void TMainPages::ShowNews(const QString &language)
{
    TSUtils::TFixedFileInfo version;
    TSUtils::GetFileVersion(QCoreApplication::applicationFilePath(), version);
    m_view->Post(m_newsUrl, NewsBody(language, version.FileVersionMS, version.FileVersionLS));
}

void TMainPages::ShowSupport(const QString &language)
{
    m_view->Post(m_supportUrl, SupportBody(language));
}

void TMainPages::ShowAbout(const QString &language)
{
    m_view->ShowResource(AboutResource(language), {{QStringLiteral("%site%"), QString(Strings::SiteUrl)},
                                                   {QStringLiteral("%email%"), QString(Strings::SupportEmail)}});
}

void TMainPages::OpenHelp(const QString &language)
{
    // Through the windows, so that a missing manual or a desktop with no
    // browser is told to the user.
    if (Sucker)
        Sucker->Windows->openDocument(
            HelpFile(QFileInfo(ProgramFolder::installedFilePath(QStringLiteral("Help"))).path(), language));
}

void TMainPages::VisitSite()
{
    OpenAddress(QUrl(QString(Strings::SiteUrl)));
}

void TMainPages::ContactUs()
{
    OpenAddress(QUrl(QStringLiteral("mailto:") + QString(Strings::SupportEmail)));
}

void TMainPages::OpenAddress(const QUrl &url)
{
    // Through the windows, so that a desktop with no browser or mail
    // program is told to the user.
    if (Sucker)
        Sucker->Windows->openDocument(url.toString(QUrl::FullyEncoded));
}
