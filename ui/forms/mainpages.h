#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class PageView;

// The main window's pages in its page browser (news, support, about) and
// its commands that hand an address or a file to the desktop (help, web
// site, contact).
class TMainPages : public QObject
{
    Q_OBJECT

public:
    TMainPages(PageView *view, QObject *parent = nullptr);
    ~TMainPages() override;

    PageView *View() const { return m_view; }

    // The news page, posted with the language and the program's version.
    void ShowNews(const QString &language);
    // The support page, posted with the language.
    void ShowSupport(const QString &language);
    // The built-in about page of the language.
    void ShowAbout(const QString &language);
    // The start page of the manual in the language, opened in the
    // user's browser.
    void OpenHelp(const QString &language);
    void VisitSite();
    void ContactUs();

    // The form bodies, percent-encoded so that no value can add a field.
    static QByteArray NewsBody(const QString &language, quint32 versionMS, quint32 versionLS);
    static QByteArray SupportBody(const QString &language);
    // ":/ABOUT_<LANGUAGE>_HTML".
    static QString AboutResource(const QString &language);
    // The manual's start page under the program folder: "Help/fr/" for
    // French, "Help/en/" for English, otherwise the page that offers both.
    static QString HelpFile(const QString &folder, const QString &language);

    // Where the news and support pages are posted; tests point them at a
    // server of their own.
    void SetAddresses(const QUrl &news, const QUrl &support);

private:
    static void OpenAddress(const QUrl &url);

    PageView *m_view;
    QUrl m_newsUrl;
    QUrl m_supportUrl;
};
