/*
 * Gives every explorer dialog an F1 action that runs its help script.
 */
#include "plugins/explorer/explorerdialog.h"

#include "plugins/explorer/explorerplugin.h"

#include "contract/sivanocore.h"

#include <QAction>

namespace SIVANO_EXPLORER_NS {

TExplorerDialog::TExplorerDialog(const QString &helpScript, QWidget *owner)
    : QDialog(owner)
    , m_helpScript(helpScript)
{
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    // The action is added to the dialog, so F1 works anywhere in its window.
    connect(help, &QAction::triggered, this, guard([this] { ShowHelp(); }));
}

void TExplorerDialog::ShowHelp()
{
    // Until SetSivano has been called, F1 does nothing.
    if (m_sivano)
        m_sivano->ExecAgent(TShortText(m_helpScript), this);
}

} // namespace SIVANO_EXPLORER_NS
