#pragma once

#include "ui/forms/sform.h"

#include <memory>

class QSpinBox;

namespace Ui {
class TfoMaxDownloads;
}

// Asks for the number of downloads of one kind that may run at once.
class TfoMaxDownloads : public TSForm
{
    Q_OBJECT

public:
    explicit TfoMaxDownloads(QWidget *parent = nullptr);
    ~TfoMaxDownloads() override;

    QSpinBox *DownSpin() const;

private:
    std::unique_ptr<Ui::TfoMaxDownloads> ui;
};
