#include "nntpexplorer.h"

#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/layouts.h"

#include "base/xmldocument.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace NewsRover {

TfoNntpExplorer::TfoNntpExplorer(QWidget *parent)
    : TExplorerForm(parent)
{
    setObjectName(QStringLiteral("foNntpExplorer"));
    setWindowTitle(QStringLiteral("NNTP Explorer"));
    resize(760, 520);

    // Band order: the general tool bar, the menu tool bar, the filters.
    ToolBar = AddBand(QStringLiteral("ToolBar"), QStringLiteral("General"), 0);
    MenuBand->setToolTip(QStringLiteral("Menu "));
    FilterBand = AddBand(QStringLiteral("FilterBand"), QStringLiteral("Filters"));
    FilterLabel = new QLabel(QStringLiteral("Filter "), FilterBand);
    FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
    FilterBox = new QLineEdit(FilterBand);
    FilterBox->setObjectName(QStringLiteral("FilterBox"));
    FilterBox->setMinimumWidth(160);
    FilterButton = new QToolButton(FilterBand);
    FilterButton->setObjectName(QStringLiteral("FilterButton"));
    FilterButton->setAutoRaise(true);
    FilterBand->addWidget(FilterLabel);
    FilterBand->addWidget(FilterBox);
    FilterBand->addWidget(FilterButton);

    ToolBar->addAction(actExit);

    Splitter = new QSplitter(Frame);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    NewsTree = new QTreeWidget(Splitter);
    NewsTree->setObjectName(QStringLiteral("NewsTree"));
    NewsTree->setHeaderHidden(true);
    MsgTree = new QTreeWidget(Splitter);
    MsgTree->setObjectName(QStringLiteral("MsgTree"));
    MsgTree->setHeaderLabels({QStringLiteral("Message"), QStringLiteral("Parts"), QStringLiteral("Date"),
                              QStringLiteral("Size"), QStringLiteral("Author"), QStringLiteral("Lines"),
                              QStringLiteral("Time to live")});
    MsgTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MsgTree->setAllColumnsShowFocus(true);
    MsgTree->setRootIsDecorated(true);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({180, 580});
    Frame->setCentralWidget(Splitter);
}

void TfoNntpExplorer::LoadSettings(XmlElement *root)
{
    TExplorerForm::LoadSettings(root);
    if (!root)
        return;
    QByteArray state;
    if (const XmlElement *columns = root->child(QStringLiteral("Columns"));
        columns && !columns->value().isEmpty() && bytesFromHex(columns->value(), state))
        MsgTree->header()->restoreState(state);
}

void TfoNntpExplorer::SaveSettings(XmlElement *root)
{
    TExplorerForm::SaveSettings(root);
    if (root)
        replaceChild(root, QStringLiteral("Columns"))->setValue(hexText(MsgTree->header()->saveState()));
}

void TfoNntpExplorer::SetGridLines(bool on)
{
    m_gridLines = on;
    MsgTree->setStyleSheet(on ? QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight);"
                                               " border-bottom: 1px solid palette(midlight); }")
                              : QString());
}

void TfoNntpExplorer::ImagesChanged()
{
    FilterButton->setIcon(GoGlyph);
    actExit->setIcon(ToolImages.value(ToolExit));
}

} // namespace NewsRover
