#pragma once

#include "ui/forms/terminate.h"

#include <memory>

namespace Ui {
class TfoNntpTerminate;
}

// The end of a news project: export the links and e-mails found, open the
// folder the files went to.
class TfoNntpTerminate : public TfoTerminate
{
    Q_OBJECT

public:
    explicit TfoNntpTerminate(QWidget *parent = nullptr);
    ~TfoNntpTerminate() override;

protected:
    void SetBoxes(TSProject *project) override;
    bool RunActions(TSProject *project) override;

private:
    std::unique_ptr<Ui::TfoNntpTerminate> ui;
};
