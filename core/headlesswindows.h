#pragma once

#include "core/adddownloaddialoginterface.h"
#include "core/downloadtrayiconinterface.h"
#include "core/windowservices.h"

#include <QStringList>

#include <functional>

// The add-download prompt of a program without windows: it keeps what it is
// given, as the dialog's fields would show it, and exec() gives the answer
// that Answer returns (set by the HeadlessWindows that made it).
class HeadlessAddDownloadDialog : public AddDownloadDialogInterface
{
public:
    void SetParams(const TDownloadOptions &options) override;
    void setUrl(const QString &url) override;
    void SetFileName(const QString &path) override;
    void setReferer(const QString &referer) override;
    QString referer() const override;
    void SetPriority(int priority) override;
    void setUseSameParamsEnabled(bool enabled) override;
    int exec() override;
    void GetParams(TDownloadOptions &options) const override;

    // The prompt's fields, as a user would see them and change them.
    QString url;
    bool useSameParamsEnabled = false;
    bool useSameParams = false;
    TDownloadOptions fields;

    // The answer of exec(); unset: Cancel.
    std::function<int(HeadlessAddDownloadDialog &prompt)> Answer;
};

// A download's tray icon without a tray: it keeps what it was given, and a
// test can click it.
class HeadlessDownloadTrayIcon : public DownloadTrayIconInterface
{
public:
    void setHint(const QString &hint) override { Hint = hint; }
    void setImage(const QString &source) override { Image = source; }
    void setOnClick(std::function<void(Button)> handler) override { m_click = std::move(handler); }
    void activate() override { Active = true; }
    void click(Button button) const;

    QString Hint;
    QString Image;
    bool Active = false;

private:
    std::function<void(Button)> m_click;
};

// The windows of a program that has none: the controller's until the
// program installs its own, and what tests and benchmarks install. It shows
// nothing and keeps every call in Calls. A call that waits for the user
// gets the answer its member below gives; where that member is not set the
// call is refused (No, Cancel, "Do nothing"), and it is kept in Unanswered
// too and warned about, so that a question nobody expected is seen.
class HeadlessWindows : public WindowServices
{
public:
    // Every call, in order: the call's name, and after ": " its text (the
    // message, the question, the file) where it has one.
    QStringList Calls;
    // The calls that waited for an answer that was not set.
    QStringList Unanswered;
    // The texts the call named was given, in order.
    QStringList texts(const QString &call) const;

    // The user's answers, one member for each call that waits for one.
    std::function<bool(const QString &question)> Ask;
    std::function<TReopenChoice(const QString &fileName, const QString &warning)> ProjectReopen;
    std::function<bool(const QString &urls, const QString &projectName, QStringList *ticked)> ConfirmUrls;
    std::function<TAddPopupAnswer()> AddPopup;
    // One of TAddAgainAnswer.
    std::function<int(const QString &url, bool inQueue)> AddAgain;
    // One of AddDownloadDialogInterface::Answer; the prompt holds what the
    // controller filled in, and what the answer changes goes back.
    std::function<int(HeadlessAddDownloadDialog &prompt)> AddDownload;

    // The desktop: whether it has a tray, and whether that shows balloons.
    bool TrayAvailable = false;
    bool BalloonsAvailable = false;

    void showMessage(const QString &text) override;
    bool ask(const QString &question) override;
    void beep() override;
    void showHint(const QString &title, const QString &text, int autoCloseMs) override;
    void saveProgress(const QString &caption, int done, int total) override;

    bool trayActive() const override { return m_trayActive; }
    void traySetActive(bool active) override;
    bool trayCanShowBalloons() const override { return m_trayActive && BalloonsAvailable; }
    void trayShowBalloon(const QString &title, const QString &text, int timeoutMs, TBalloonIcon icon) override;
    void traySetIcon(const QIcon &icon) override;
    void traySetPopup(QObject *menu) override;
    void traySetHint(const QString &hint) override;
    void traySetOnClick(std::function<void()> handler) override;
    void traySetOnDblClick(std::function<void()> handler) override;
    void hideApplication() override;
    void minimizeApplication() override;
    void bringApplicationToFront() override;
    void showProjectTerminate(TSProject *project) override;
    void showProjectFailures(TSProject *project) override;
    void restoreApplication() override;

    std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() override;
    std::unique_ptr<DownloadTrayIconInterface> createDownloadTrayIcon(TPluginDownload *download) override;

    void playAgentScript(const QString &fileName, const QString &language, QObject *form) override;
    void openDocument(const QString &fileName) override;
    TReopenChoice askProjectReopen(const QString &fileName, const QString &warning) override;

    void restore() override;
    void newJob() override;
    void downloadWebsite(const QString &url) override;
    void downloadFtp(const QString &url) override;
    void selectViewForUrl(const QString &url) override;
    void showOptions(int page) override;
    void updateFromOptions() override;
    // Opens the project in the controller; its reopen question is asked.
    bool openProject(const QString &fileName) override;
    void addForm(QWidget *form) override;
    void removeForm(QWidget *form) override;
    bool confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked) override;
    void showAddFilter(const QString &url) override;
    TAddPopupAnswer askAddPopup() override;
    int askAddAgain(const QString &url, bool inQueue) override;
    void showAddUrls(const QString &text) override;

    // The tray's click handlers, as the last traySetOnClick and
    // traySetOnDblClick left them.
    std::function<void()> TrayClick;
    std::function<void()> TrayDblClick;

protected:
    // Notes a call in Calls; a call that waits for an answer that is not
    // set is noted in Unanswered too.
    void called(const QString &call, const QString &text = QString());
    void unanswered(const QString &call, const QString &text);

private:
    bool m_trayActive = false;
};
