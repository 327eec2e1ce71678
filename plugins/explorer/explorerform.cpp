#include "plugins/explorer/explorerform.h"

#include "plugins/explorer/explorerplugin.h"

#include "base/xmldocument.h"
#include "contract/shellinfo.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace SIVANO_EXPLORER_NS {

TExplorerForm::TExplorerForm(QWidget *parent)
    : TPluginForm(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Frame = new QMainWindow(this);
    // A main window is made a top-level window of its own; this one lives
    // inside the explorer window.
    Frame->setWindowFlags(Qt::Widget);
    Frame->setObjectName(QStringLiteral("Frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame);
    Frame->show();

    MenuBand = AddBand(QStringLiteral("MenuBand"), QStringLiteral("Menu"));
    MainMenu = new QMenuBar(MenuBand);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false);
    MenuBand->addWidget(MainMenu);

    actExit = new QAction(QStringLiteral("&Exit"), this);
    actExit->setObjectName(QStringLiteral("actExit"));
    actExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(actExit, &QAction::triggered, this, guard([this] { close(); }));
    mnuFile = MainMenu->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addAction(actExit);

    StatusBar = Frame->statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
}

TExplorerForm::~TExplorerForm() = default;

QAction *TExplorerForm::NewAction(const char *name, const QString &caption, const QString &hint, int image)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    if (image >= 0)
        action->setProperty("toolImage", image);
    // Shortcuts work wherever the focus is in the window.
    addAction(action);
    return action;
}

QToolBar *TExplorerForm::AddBand(const QString &objectName, const QString &hint, int position)
{
    auto *band = new QToolBar(Frame);
    band->setObjectName(objectName);
    band->setToolTip(hint);
    band->setWindowTitle(hint.trimmed());
    band->setIconSize(QSize(16, 16));
    if (position < 0 || position >= m_bands.size()) {
        m_bands.append(band);
        Frame->addToolBar(Qt::TopToolBarArea, band);
        return band;
    }
    m_bands.insert(position, band);
    // The top row shows the bands in band order.
    for (QToolBar *each : std::as_const(m_bands)) {
        if (each != band)
            Frame->removeToolBar(each);
    }
    for (QToolBar *each : std::as_const(m_bands)) {
        Frame->addToolBar(Qt::TopToolBarArea, each);
        each->show();
    }
    return band;
}

void TExplorerForm::LayoutMenuToolBar()
{
    // Let go of the fixed widths first, so the buttons show their new
    // captions at their natural widths.
    MainMenu->setMinimumWidth(0);
    MainMenu->setMaximumWidth(QWIDGETSIZE_MAX);
    MenuBand->setMinimumWidth(0);
    MenuBand->setMaximumWidth(QWIDGETSIZE_MAX);
    // Laid out on a width that holds every button, the buttons take their
    // natural widths; the bar is then made exactly as wide as they need.
    MainMenu->resize(QWIDGETSIZE_MAX / 2, MainMenu->height());
    int first = -1;
    int last = 0;
    for (QAction *action : MainMenu->actions()) {
        const QRect button = MainMenu->actionGeometry(action);
        if (!action->isVisible() || button.isEmpty())
            continue;
        if (first < 0)
            first = button.left();
        last = qMax(last, button.right() + 1);
    }
    // The bar's own margin is as wide on the right as on the left.
    MainMenu->setFixedWidth(first < 0 ? 0 : last + first);
    MenuBand->setFixedWidth(MenuBand->sizeHint().width());
}

QString TExplorerForm::BandsText() const
{
    QList<TBandLayout> layouts;
    for (const QToolBar *band : m_bands) {
        TBandLayout layout;
        // A hidden band has no place of its own; the window's visibility
        // must not count when the window itself is hidden.
        layout.Visible = !band->isHidden();
        layout.Left = band->x();
        layout.Top = band->y();
        layout.Undocked = band->isFloating();
        layouts.append(layout);
    }
    return encodeToolBars(layouts);
}

bool TExplorerForm::ApplyBandsText(const QString &text)
{
    QList<TBandLayout> layouts;
    if (!decodeToolBars(text, layouts))
        return false;
    const int count = int(qMin(layouts.size(), m_bands.size()));
    // Docked bands are laid out again row by row (by top), each row from
    // left to right.
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&layouts](int a, int b) {
        const TBandLayout &x = layouts.at(a);
        const TBandLayout &y = layouts.at(b);
        return x.Top != y.Top ? x.Top < y.Top : x.Left < y.Left;
    });
    for (int i = 0; i < count; ++i)
        Frame->removeToolBar(m_bands.at(i));
    int rowTop = 0;
    bool first = true;
    for (int index : order) {
        QToolBar *band = m_bands.at(index);
        const TBandLayout &layout = layouts.at(index);
        if (layout.Undocked) {
            Frame->addToolBar(Qt::TopToolBarArea, band);
            band->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
            band->move(layout.Left, layout.Top);
        } else {
            if (!first && layout.Top > rowTop)
                Frame->addToolBarBreak(Qt::TopToolBarArea);
            Frame->addToolBar(Qt::TopToolBarArea, band);
            rowTop = layout.Top;
            first = false;
        }
        band->setVisible(layout.Visible);
    }
    return true;
}

void TExplorerForm::LoadSettings(XmlElement *root)
{
    if (!root)
        return;
    if (const XmlElement *bands = root->child(QStringLiteral("ToolBars")); bands && !bands->value().isEmpty())
        ApplyBandsText(bands->value());
    readPosition(root, this);
}

void TExplorerForm::SaveSettings(XmlElement *root)
{
    if (!root)
        return;
    replaceChild(root, QStringLiteral("ToolBars"))->setValue(BandsText());
    writePosition(root, this);
}

void TExplorerForm::ApplyImages(const QImage &tools, const QImage &folders, const QImage &go)
{
    ShellInfo::FillImageList(ToolImages, tools);
    ShellInfo::FillImageList(FolderImages, folders);
    QList<QIcon> glyphs;
    ShellInfo::FillImageList(glyphs, go);
    GoGlyph = glyphs.value(0);
    ImagesChanged();
}

TExplorerForm::AddressBand TExplorerForm::AddAddressBand(const QString &hint)
{
    AddressBand address;
    address.Band = AddBand(QStringLiteral("AddressBand"), hint);
    address.Label = new QLabel(QStringLiteral("Address: "), address.Band);
    address.Label->setObjectName(QStringLiteral("AddressLabel"));
    address.PathBox = new QComboBox(address.Band);
    address.PathBox->setObjectName(QStringLiteral("PathBox"));
    address.PathBox->setEditable(true);
    address.PathBox->setInsertPolicy(QComboBox::NoInsert);
    // The history is offered below the box; what was typed is what Enter
    // opens, never a longer address completed into the box.
    address.PathBox->completer()->setCompletionMode(QCompleter::PopupCompletion);
    address.PathBox->setMinimumContentsLength(40);
    address.PathBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    address.GoButton = new QToolButton(address.Band);
    address.GoButton->setObjectName(QStringLiteral("GoButton"));
    address.GoButton->setAutoRaise(true);
    address.Band->addWidget(address.Label);
    address.Band->addWidget(address.PathBox);
    address.Band->addWidget(address.GoButton);
    return address;
}

void TExplorerForm::closeEvent(QCloseEvent *event)
{
    if (TExplorerPlugin *plugin = TExplorerPlugin::Instance())
        Guarded([&] { SaveSettings(plugin->Settings.root()); });
    TPluginForm::closeEvent(event);
}

} // namespace SIVANO_EXPLORER_NS
