#pragma once

#include "ui/forms/terminate.h"

#include <memory>

namespace Ui {
class TfoProjectTerminate;
}

// The end of a web project: an MHTML archive or a help project of the
// local copy, the links and e-mails found, and the local copy's folder.
class TfoProjectTerminate : public TfoTerminate
{
    Q_OBJECT

public:
    explicit TfoProjectTerminate(QWidget *parent = nullptr);
    ~TfoProjectTerminate() override;

protected:
    void SetBoxes(TSProject *project) override;
    bool RunActions(TSProject *project) override;

private:
    std::unique_ptr<Ui::TfoProjectTerminate> ui;
};
