#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QDialog>

class TSivanoCore;

namespace SIVANO_EXPLORER_NS {

// Base of the explorers' modal dialogs: made for one use with the explorer
// as owner, given the host interface, translated, then run with exec().
// F1 plays the dialog's assistant script.
class TExplorerDialog : public QDialog
{
    Q_OBJECT

public:
    TExplorerDialog(const QString &helpScript, QWidget *owner);

    TSivanoCore *Sivano() const { return m_sivano; }
    void SetSivano(TSivanoCore *sivano) { m_sivano = sivano; }
    QString HelpScript() const { return m_helpScript; }

    // Plays the assistant script (F1).
    void ShowHelp();

private:
    TSivanoCore *m_sivano = nullptr;
    QString m_helpScript;
};

} // namespace SIVANO_EXPLORER_NS
