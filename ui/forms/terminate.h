#pragma once

#include "ui/forms/sform.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;
class TSProject;

// The base of the three end-of-project dialogs (news, FTP, web): it keeps
// the project, opens centred with no owner (a task-bar entry of its own),
// and on OK runs the ticked actions of its kind in order. An export asks
// for its file first; a cancelled box or a failure keeps the dialog open and
// stops there, while what was already exported stays.
class TfoTerminate : public TSForm
{
    Q_OBJECT

public:
    explicit TfoTerminate(QWidget *parent = nullptr);
    ~TfoTerminate() override;

    // Keeps the project and sets the boxes for it; null sets nothing.
    void SetProject(TSProject *project);
    TSProject *Project() const;

    // The dialog kind for a project's TypeName() ("Web", "Ftp", "Nntp"),
    // owned by the caller; null for another kind.
    static std::unique_ptr<TfoTerminate> Create(const QString &typeName);

    // "&Ok": the actions, then the end with OK when each of them ran.
    void OkButtonClick();

protected:
    // What one save box asks; the caption is read when the box opens, so it
    // follows the language.
    struct ExportBox
    {
        const QString *Caption;
        QString FileName;
        QString Suffix;
        QStringList Filters;
    };
    static ExportBox LinksBox();
    static ExportBox EmailsBox();

    // Sets the boxes for the project; only called with one.
    virtual void SetBoxes(TSProject *project) = 0;
    // Runs the ticked actions in order; false as soon as one did not happen.
    virtual bool RunActions(TSProject *project) = 0;

    // Whether an action's box is ticked and enabled.
    static bool Chosen(const QCheckBox *box);
    // Asks for the file, then exports; false when the box was cancelled or
    // the export failed (its error is shown).
    bool Export(const ExportBox &box, const std::function<bool(const QString &, QString *)> &write);
    // Opens the project's folder; false, with a message, when it is no
    // folder or the desktop refused.
    bool OpenFolder(TSProject *project);

    // Wires "&Ok" and "&Cancel" once the subclass built its children.
    void ConnectButtons();

    void showEvent(QShowEvent *event) override;
    // The form's texts, then the failures' text over the introduction.
    void Loaded() override;

private:
    // A project whose downloads failed: the introduction says how many, and
    // a list below it gives each address with its reason.
    void ShowFailures(const TSProject *project);

    QPointer<TSProject> m_project;
    // The introduction for a project with failures; empty without any.
    QString m_failedIntro;
};
