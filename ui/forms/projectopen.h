#pragma once

#include "core/windowservices.h"
#include "ui/forms/sform.h"

#include <memory>

namespace Ui {
class TfoProjectOpen;
}

// "Project Reopen": how a project file that is opened again goes on, and
// whether it starts at once. A warning from the core (a save folder
// outside the download folder) is shown above the buttons when there is
// one.
class TfoProjectOpen : public TSForm
{
    Q_OBJECT

public:
    explicit TfoProjectOpen(QWidget *parent = nullptr);
    ~TfoProjectOpen() override;

    void SetFileName(const QString &fileName);
    void SetWarning(const QString &warning);
    QString Warning() const;
    // The choice as the dialog shows it now; Accepted follows the result.
    TReopenChoice Choice() const;

    // Runs the dialog for a file and gives the user's answer.
    static TReopenChoice Ask(const QString &fileName, const QString &warning);

private:
    void fitTexts();

    std::unique_ptr<Ui::TfoProjectOpen> ui;
};
