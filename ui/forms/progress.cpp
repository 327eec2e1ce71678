#include "ui/forms/progress.h"

#include "ui_progress.h"

#include <QGuiApplication>
#include <QMovie>
#include <QScreen>

// The pictures are compiled into the static window library; the
// registration must be referenced from here to be linked in.
static void initUiResources()
{
    Q_INIT_RESOURCE(uiimages);
}

TfoProgress::TfoProgress(QWidget *parent)
    : TSForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfoProgress>())
{
    initUiResources();
    ui->setupUi(this);
    ui->Animate1->hide();
    m_movie = new QMovie(QStringLiteral(":/ui/search.gif"), QByteArray(), this);
    ui->Animate1->setMovie(m_movie);
    // Centred on the screen: it has no owner to centre on.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TfoProgress::~TfoProgress() = default;

QProgressBar *TfoProgress::ProgressBar1() const
{
    return ui->ProgressBar1;
}

QLabel *TfoProgress::Animate1() const
{
    return ui->Animate1;
}

void TfoProgress::ShowAnimation()
{
    ui->Animate1->show();
    m_movie->start();
    const QRect bar = ui->ProgressBar1->geometry();
    ui->ProgressBar1->setGeometry(25, bar.y(), bar.width() - 20, bar.height());
}
