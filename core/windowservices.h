#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

enum class TBalloonIcon { None, Info, Warning, Error };

// What the core asks of windows: message boxes, the hint window, the tray
// icon, the assistant and the shell. The user interface installs its own
// implementation; this base answers as a user pressing OK would and shows
// nothing, which is what tests and a program without windows get.
class WindowServices
{
public:
    virtual ~WindowServices();

    virtual void showMessage(const QString &text);
    // True for Yes.
    virtual bool ask(const QString &question);
    // A hint window; autoCloseMs 0 keeps it until the user closes it.
    virtual void showHint(const QString &title, const QString &text, int autoCloseMs);

    virtual bool trayActive() const;
    virtual bool trayCanShowBalloons() const;
    virtual void trayShowBalloon(const QString &title, const QString &text, int timeoutMs, TBalloonIcon icon);
    virtual void traySetIcon(const QIcon &icon);
    // The tray's context menu; a QMenu from the user interface.
    virtual void traySetPopup(QObject *menu);
    virtual void traySetHint(const QString &hint);
    virtual void traySetOnClick(std::function<void()> handler);
    virtual void traySetOnDblClick(std::function<void()> handler);
    // Hides the program's windows while it sits in the tray.
    virtual void hideApplication();

    virtual void playAgentScript(const QString &fileName, const QString &language, QObject *form);
    // Opens a file the user picked with its associated program.
    virtual void openDocument(const QString &fileName);
    // The add-URLs dialog in its confirmation use, modal: urls is its input
    // text (a marker character, then the comma text of the referring page and
    // the addresses), captioned with the project's name. True on OK, with the
    // addresses the user left ticked. The base ticks every address.
    virtual bool confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked);
};
