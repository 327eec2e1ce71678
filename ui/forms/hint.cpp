/*
 * Builds the hint window: its OK button and a single-shot timer both accept the dialog, and
 * closing deletes the window.
 */
#include "ui/forms/hint.h"

#include "ui_hint.h"

#include <QTimer>

TfoHint::TfoHint(QWidget *parent)
    : TSForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfoHint>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->OkButton->setAutoDefault(true);
    connect(ui->OkButton, &QPushButton::clicked, this, &QDialog::accept);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // A 5-second default; the timer never starts here, only when SetAutoClose starts it.
    m_timer1->setInterval(5000);
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, &QDialog::accept);
}

TfoHint::~TfoHint() = default;

void TfoHint::SetText(const QString &text)
{
    ui->StaticText1->setText(text);
}

QString TfoHint::Text() const
{
    return ui->StaticText1->text();
}

void TfoHint::SetAutoClose(int ms)
{
    // Zero or a negative delay stops any running timer, so the hint stays until OK.
    if (ms <= 0) {
        m_timer1->stop();
        return;
    }
    m_timer1->setInterval(ms);
    m_timer1->start();
}
