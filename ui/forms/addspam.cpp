/*
 * A modal dialog with one line edit, which the caller reads through Filter() after OK. OK and
 * Cancel end it with accept or reject, and F1 anywhere in the window runs the help agent.
 */
#include "ui/forms/addspam.h"

#include "core/sucker.h"
#include "ui_addspam.h"

#include <QAction>

TfoAddSpam::TfoAddSpam(QWidget *parent)
    : TSForm(parent)
    , ui(std::make_unique<Ui::TfoAddSpam>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("foAddSpam"));
    setModal(true);
    connect(ui->OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_actHelp = new QAction(this);
    m_actHelp->setObjectName(QStringLiteral("actHelp"));
    m_actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    m_actHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(m_actHelp);
    connect(m_actHelp, &QAction::triggered, this, [this] {
        // Without a running Sucker, F1 does nothing.
        if (Sucker)
            Sucker->ExecAgent(QStringLiteral("Main_AddSpam"), this);
    });
}

TfoAddSpam::~TfoAddSpam() = default;

QLineEdit *TfoAddSpam::Filter() const
{
    return ui->Filter;
}
