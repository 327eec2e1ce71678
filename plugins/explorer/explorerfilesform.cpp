#include "plugins/explorer/explorerfilesform.h"

#include "plugins/explorer/explorerplugin.h"
#include "plugins/explorer/layouts.h"

#include "base/xmldocument.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace SIVANO_EXPLORER_NS {

TExplorerFilesForm::TExplorerFilesForm(const QStringList &columns, int sizeColumn, const QString &addressHint,
                                       QWidget *parent)
    : TExplorerForm(parent)
{
    resize(720, 480);
    ToolBar = AddBand(QStringLiteral("ToolBar"), QStringLiteral("General"));
    const AddressBand address = AddAddressBand(addressHint);
    PathBox = address.PathBox;
    GoButton = address.GoButton;

    actView = new QAction(QStringLiteral("View Menu"), this);
    actView->setObjectName(QStringLiteral("actView"));
    ToolBar->addAction(actView);

    Splitter = new QSplitter(Frame);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    DirTree = new QTreeWidget(Splitter);
    DirTree->setObjectName(QStringLiteral("DirTree"));
    DirTree->setHeaderHidden(true);
    FileView = new TExplorerFileList(Splitter);
    FileView->setObjectName(QStringLiteral("FileView"));
    FileView->SetColumns(columns, sizeColumn);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({180, 540});
    Frame->setCentralWidget(Splitter);
    connect(actView, &QAction::triggered, this, guard([this] { FileView->NextStyle(); }));
}

void TExplorerFilesForm::LoadSettings(XmlElement *root)
{
    TExplorerForm::LoadSettings(root);
    if (!root)
        return;
    if (const XmlElement *columns = root->child(QStringLiteral("Columns")); columns && !columns->value().isEmpty())
        applyHeaderColumnsText(FileView->Header(), columns->value());
}

void TExplorerFilesForm::SaveSettings(XmlElement *root)
{
    TExplorerForm::SaveSettings(root);
    if (root)
        replaceChild(root, QStringLiteral("Columns"))->setValue(headerColumnsText(FileView->Header()));
}

void TExplorerFilesForm::ImagesChanged()
{
    GoButton->setIcon(GoGlyph);
    actView->setIcon(ToolImages.value(ToolView));
    actExit->setIcon(ToolImages.value(ToolExit));
}

} // namespace SIVANO_EXPLORER_NS
