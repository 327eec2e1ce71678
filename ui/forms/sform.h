#pragma once

#include <QDialog>
#include <QString>

// The base of every secondary window: dialogs, tool windows, the progress
// and hint windows. It writes the "Opened Form" and "Closed Form" detail log
// lines, has the window translated once its children exist, sets the
// program's fixed font and keeps the window in OpenForms while it lives.
//
// A subclass builds its children in its own constructor (setupUi and code).
// The creation steps that need the subclass's class name run afterwards:
// on the next turn of the event loop, or when the window is first shown,
// whichever comes first. A window destroyed before either never joined the
// list and writes no log line.
class TSForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSForm(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TSForm() override;

    // The window's class name as the log writes it ("TfoOptions"); empty
    // until the creation steps ran.
    QString ClassName() const { return m_className; }

    // The Windows menus list only windows whose tag is 0; other windows of
    // the program use it for their own purposes. Stored as the widget
    // property "Tag", which plug-in windows may set as well.
    int Tag() const;
    void SetTag(int tag);

    void setVisible(bool visible) override;

    // Shows the window, restored when minimised, in front of the others.
    void BringToFront();

    // F1 in the window plays the assistant's page for it ("Main_Scheduler"),
    // through the action "actHelp".
    void SetHelpPage(const QString &page);

    // Makes a framed window at least as wide as its title needs beside the
    // icon and buttons of a title bar, so a small dialog's title is not cut.
    // Every TSForm has it done once translated.
    static void WidenForTitle(QWidget *window);

protected:
    // Runs once, after the window's children exist and before it is first
    // shown: the window is translated into the current language here. A
    // subclass that overrides it calls this first.
    virtual void Loaded();

private:
    void finishCreation();

    QString m_className;
    bool m_created = false;
    bool m_listed = false;
};
