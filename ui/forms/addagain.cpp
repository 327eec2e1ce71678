/*
 * Builds and runs the dialog that asks whether to download an address again. Setup fills the combo
 * box with the answers that fit a queued or an already downloaded address, and keeps each entry's
 * answer code in m_answers. It also puts the address into the message, then sizes the window
 * around the message label and centres it. The OK button ends the dialog with the chosen entry's
 * code, reject ends it with AddCancel, and F1 opens the help through Sucker.
 */
#include "ui/forms/addagain.h"

#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"

#include "ui_addagain.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

TfoAddAgain::TfoAddAgain(QWidget *parent)
    : TSForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfoAddAgain>())
{
    ui->setupUi(this);
    // The address is shown as it came, never as markup.
    ui->Label1->setTextFormat(Qt::PlainText);
    connect(ui->OkButton, &QPushButton::clicked, this, &TfoAddAgain::OkButtonClick);

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, &TfoAddAgain::actHelpExecute);
    addAction(help);
}

TfoAddAgain::~TfoAddAgain() = default;

void TfoAddAgain::Setup(bool Queued, const QString &Url)
{
    ui->ComboBox1->clear();
    // The code list is rebuilt alongside the entries, so each entry index matches its code.
    m_answers.clear();
    auto add = [this](const QString &text, int answer) {
        ui->ComboBox1->addItem(text);
        m_answers.append(answer);
    };
    if (Queued) {
        add(Strings::AddPriority, AddPriority);
    } else {
        add(Strings::AddUpdate, AddUpdate);
        add(Strings::AddAgain, AddAgain);
    }
    add(Strings::AddBrowser, AddBrowser);
    add(Strings::AddCancel, AddCancel);
    ui->ComboBox1->setCurrentIndex(0);

    setWindowTitle(Strings::AddTitle);
    QString text = Strings::AddText;
    // Only the first %url% is replaced, matched in any case.
    const qsizetype at = text.indexOf(QLatin1String("%url%"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, 5, Url);
    // The message breaks its lines with carriage returns.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui->Label1->setText(text);

    ui->Label1->adjustSize();
    const int labelWidth = ui->Label1->width();
    const int labelHeight = ui->Label1->height();
    // Example: a label 520 pixels wide makes the window 525 wide, while a 300-pixel label keeps
    // the width at 400.
    const int width = labelWidth > DesignedWidth ? labelWidth + 5 : DesignedWidth;
    const int height = ui->BottomPanel->height() + labelHeight + 10;
    ui->Label1->move(5, 5);
    ui->BottomPanel->setGeometry(0, labelHeight + 10, width, ui->BottomPanel->height());
    // The choices and the button stay at the right edge of a wide window.
    const int right = width - ui->OkButton->width() - 10;
    ui->OkButton->move(right, ui->OkButton->y());
    ui->ComboBox1->setGeometry(10, ui->ComboBox1->y(), std::max(120, right - 20), ui->ComboBox1->height());
    setFixedSize(width, height);
    // The window is centred on the primary screen's available area.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfoAddAgain::OkButtonClick()
{
    // An index with no code, such as -1 when nothing is chosen, answers AddCancel.
    done(m_answers.value(ui->ComboBox1->currentIndex(), AddCancel));
}

void TfoAddAgain::reject()
{
    done(AddCancel);
}

void TfoAddAgain::actHelpExecute()
{
    if (Sucker)
        Sucker->ExecAgent(QStringLiteral("Main_AddAgain"), this);
}
