#include "ui/forms/sform.h"

#include "contract/zrtranslator.h"
#include "core/sucker.h"
#include "ui/forms/languagemenu.h"
#include "ui/forms/openforms.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QVariant>

namespace {

// The drop target floats over the desktop on its own and is never listed.
constexpr QLatin1StringView UnlistedClass("TfoDropTarget");
constexpr const char *TagProperty = "Tag";
// Room a window manager's title bar takes beside the title: the icon, three
// buttons and the margins.
constexpr int TitleBarExtra = 140;

// The flags of a secondary window: a framed one has a title bar with its
// menu and a close button, never a minimise or a maximise button.
Qt::WindowFlags secondaryWindowFlags(Qt::WindowFlags flags)
{
    Qt::WindowType type = Qt::WindowType(int(flags & Qt::WindowType_Mask));
    if (type == Qt::Widget) {
        type = Qt::Dialog;
        flags |= Qt::Dialog;
    }
    if ((type != Qt::Window && type != Qt::Dialog) || flags.testFlag(Qt::FramelessWindowHint))
        return flags;
    // Spelled out: a window manager otherwise gives a window of the kind
    // Window a minimise and a maximise button too.
    if (!flags.testFlag(Qt::CustomizeWindowHint))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint);
}

} // namespace

TSForm::TSForm(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, secondaryWindowFlags(flags))
{
    // One fixed face for every window, whatever the desktop's theme says;
    // fontconfig resolves it to a face with the same metrics.
    QFont face = font();
    face.setFamily(QStringLiteral("Arial"));
    setFont(face);
    // The subclass's constructor has not run yet: its name and children are
    // known only once the event loop turns or the window is shown.
    QMetaObject::invokeMethod(this, &TSForm::finishCreation, Qt::QueuedConnection);
}

TSForm::~TSForm()
{
    if (!m_created)
        return;
    if (Sucker)
        Sucker->Log(QStringLiteral("Closed Form ") + m_className, true);
    if (m_listed)
        OpenForms().remove(this);
}

int TSForm::Tag() const
{
    return property(TagProperty).toInt();
}

void TSForm::SetTag(int tag)
{
    setProperty(TagProperty, tag);
}

void TSForm::setVisible(bool visible)
{
    if (visible)
        finishCreation();
    QDialog::setVisible(visible);
}

void TSForm::BringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TSForm::SetHelpPage(const QString &page)
{
    auto *help = findChild<QAction *>(QStringLiteral("actHelp"), Qt::FindDirectChildrenOnly);
    if (!help) {
        help = new QAction(this);
        help->setObjectName(QStringLiteral("actHelp"));
        help->setShortcut(QKeySequence(Qt::Key_F1));
        help->setShortcutContext(Qt::WindowShortcut);
        addAction(help);
    }
    help->disconnect(this);
    connect(help, &QAction::triggered, this, [this, page] {
        if (Sucker)
            Sucker->ExecAgent(page, this);
    });
}

void TSForm::WidenForTitle(QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    if ((type != Qt::Window && type != Qt::Dialog) || window->windowFlags().testFlag(Qt::FramelessWindowHint)
        || window->windowTitle().isEmpty())
        return;
    // Title bars mostly draw their text bold in the desktop's font.
    QFont title = QGuiApplication::font();
    title.setBold(true);
    const int needed = QFontMetrics(title).horizontalAdvance(window->windowTitle()) + TitleBarExtra;
    if (window->minimumWidth() >= needed)
        return;
    if (window->maximumWidth() < needed)
        window->setMaximumWidth(needed);
    window->setMinimumWidth(needed);
}

void TSForm::Loaded()
{
    if (const ZrTranslator *translator = MainTranslator())
        translator->Translate(this);
    WidenForTitle(this);
}

void TSForm::finishCreation()
{
    if (m_created)
        return;
    m_created = true;
    m_className = QString::fromLatin1(metaObject()->className());
    if (Sucker)
        Sucker->Log(QStringLiteral("Opened Form ") + m_className, true);
    Loaded();
    if (m_className != UnlistedClass) {
        OpenForms().add(this);
        m_listed = true;
    }
}
