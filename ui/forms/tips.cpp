/*
 * Shows tips from the current language's tips file in a window that stays on top. The constructor
 * loads the file; on any failure it marks the window closed, so ShowTipOfTheDay deletes it unshown
 * and returns null. Otherwise the constructor picks a random starting index and shows the tip
 * after it. NextTip walks the root element's children in a circle. CloseNow is the only place the
 * window is marked closed.
 */
#include "ui/forms/tips.h"

#include "ui_tips.h"

#include "base/programfolder.h"
#include "base/translatorstrings.h"
#include "base/xmldocument.h"
#include "core/options.h"
#include "core/sucker.h"

#include <QFileInfo>
#include <QRandomGenerator>

TfoTips::TfoTips(QWidget *parent)
    : TSForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfoTips>())
    , m_tips(std::make_unique<XmlDocument>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->NextButton, &QPushButton::clicked, this, &TfoTips::NextTip);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);
    // Stored at once: the window may never be closed before the program is.
    connect(ui->ShowCheck, &QCheckBox::clicked, this, [](bool checked) {
        if (Sucker && Sucker->Options)
            Sucker->Options->SetBool(optTipOfTheDay, checked);
    });

    const QString language = Sucker && Sucker->Options ? Sucker->Options->GetStr(optLanguage) : QString();
    const QString file = TipsFile(language);
    // A non-language setting, a missing file and a parse failure all end here. Only a file that
    // exists yet fails to load is logged, with the parser's error.
    if (file.isEmpty() || !QFileInfo(file).isFile() || !m_tips->loadFromFile(file)) {
        if (Sucker && !file.isEmpty() && QFileInfo(file).isFile())
            Sucker->Log(QStringLiteral("Tips not shown: ") + file + QStringLiteral(": ") + m_tips->errorString());
        CloseNow();
        return;
    }
    // bounded(n) gives 0..n-1, and NextTip steps past it: with 5 tips, a draw of 4 shows tip 0.
    if (TipCount() > 0)
        TipIndex = int(QRandomGenerator::global()->bounded(TipCount()));
    NextTip();
}

TfoTips::~TfoTips() = default;

TfoTips *TfoTips::ShowTipOfTheDay()
{
    auto *window = new TfoTips();
    // The constructor gave up on the file. The window was never shown, so the caller frees it
    // here.
    if (!window->IsOpen()) {
        delete window;
        return nullptr;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QString TfoTips::TipsFile(const QString &language)
{
    if (!TranslatorStrings::isLanguageName(language))
        return QString();
    return ProgramFolder::installedFilePath(QStringLiteral("Languages/") + language + QStringLiteral("_tips.xml"));
}

int TfoTips::TipCount() const
{
    // A closed window reports no tips, so NextTip after CloseNow closes again instead of reading
    // the document.
    return m_closed || !m_tips->root() ? 0 : m_tips->root()->childCount();
}

QString TfoTips::TipText() const
{
    return ui->TipText->toPlainText();
}

void TfoTips::NextTip()
{
    const int count = TipCount();
    if (count == 0) {
        CloseNow();
        return;
    }
    TipIndex = TipIndex + 1 >= count ? 0 : TipIndex + 1;
    const XmlElement *tip = m_tips->root()->childAt(TipIndex);
    ui->TipText->setPlainText(tip ? tip->value() : QString());
}

void TfoTips::CloseNow()
{
    m_closed = true;
    // A window that was never shown is freed by its opener; one on screen
    // frees itself.
    if (isVisible())
        close();
}
