#pragma once

#include "ui/forms/sform.h"

#include <QList>

#include <memory>

class QAction;

namespace Ui {
class TfoAddAgain;
}

// "Download again?": asked when an address the program is about to take is
// known already, downloaded before or still queued. Answers with one of
// TAddAgainAnswer; closing the window answers "Do nothing".
class TfoAddAgain : public TSForm
{
    Q_OBJECT

public:
    explicit TfoAddAgain(QWidget *parent = nullptr);
    ~TfoAddAgain() override;

    // Fills the choices for a queued or a downloaded address, and the text.
    void Setup(bool Queued, const QString &Url);

    // The designed inner width, kept unless the message is wider.
    static constexpr int DesignedWidth = 400;

    void reject() override;

private slots:
    void OkButtonClick();
    void actHelpExecute();

private:
    std::unique_ptr<Ui::TfoAddAgain> ui;
    QList<int> m_answers;  // the answer of each entry
};
