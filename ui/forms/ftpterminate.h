#pragma once

#include "ui/forms/terminate.h"

#include <memory>

namespace Ui {
class TfoFtpTerminate;
}

// The end of an FTP project: export the listing, open the folder the files
// went to.
class TfoFtpTerminate : public TfoTerminate
{
    Q_OBJECT

public:
    explicit TfoFtpTerminate(QWidget *parent = nullptr);
    ~TfoFtpTerminate() override;

protected:
    void SetBoxes(TSProject *project) override;
    bool RunActions(TSProject *project) override;

private:
    std::unique_ptr<Ui::TfoFtpTerminate> ui;
};
