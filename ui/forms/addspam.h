#pragma once

#include "ui/forms/sform.h"

#include <memory>

class QAction;
class QLineEdit;

namespace Ui {
class TfoAddSpam;
}

// "Add Spam Rule": asks for one rule of the spam list. Modal, made by its
// caller for each use; the caller reads Filter() after OK.
class TfoAddSpam : public TSForm
{
    Q_OBJECT

public:
    explicit TfoAddSpam(QWidget *parent = nullptr);
    ~TfoAddSpam() override;

    QLineEdit *Filter() const;
    QAction *actHelp() const { return m_actHelp; }

private:
    std::unique_ptr<Ui::TfoAddSpam> ui;
    QAction *m_actHelp = nullptr;
};
