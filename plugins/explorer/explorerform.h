#pragma once

#include "plugins/explorer/kitnamespace.h"
#include "plugins/explorer/layouts.h"

#include "contract/pluginform.h"

#include <QIcon>
#include <QImage>
#include <QList>

class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QMainWindow;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class XmlElement;

namespace SIVANO_EXPLORER_NS {

// The images of the built-in tool strip ("ICONS16"), in strip order; a
// skin's strip replaces them image for image.
enum TToolImage {
    ToolConnect, ToolAbort, ToolRefresh, ToolUpLevel, ToolDownload,
    ToolCheckAll, ToolCheckNone, ToolCheckSelected, ToolView,
    ToolFavoritesAdd, ToolFavoritesOrganize, ToolHelp, ToolExit,
    ToolBack, ToolForward, ToolSelectGroup, ToolPreview, ToolLoadSpool,
    ToolPurgeSpool, ToolFilter, ToolDelete, ToolFullRefresh,
};

// Base of the explorer windows. The window holds an inner frame (a
// QMainWindow) with the control bar's bands, the central widgets and the
// status bar. The first band is the menu tool bar: the window's main menu
// (MainMenu) shown as buttons inside a tool bar exactly as wide as they are.
//
// The plug-in object calls, in this order: LoadSettings, ApplyImages,
// LayoutMenuToolBar (after every translation), SetGridLines. Closing the
// window writes its settings back (SaveSettings) into the library's
// settings document and frees it.
class TExplorerForm : public TPluginForm
{
    Q_OBJECT

public:
    explicit TExplorerForm(QWidget *parent = nullptr);
    ~TExplorerForm() override;

    QMainWindow *Frame = nullptr;
    QToolBar *MenuBand = nullptr;  // the menu tool bar
    QMenuBar *MainMenu = nullptr;
    QStatusBar *StatusBar = nullptr;
    // The "&File" menu, the first of the main menu, ending with "&Exit".
    QMenu *mnuFile = nullptr;
    QAction *actExit = nullptr;  // closes the window

    // Image lists filled from the plug-in's bitmaps.
    QList<QIcon> ToolImages;    // 16x16 tool-bar images
    QList<QIcon> FolderImages;  // folder tree images (FTP and web)
    QIcon GoGlyph;

    // Adds a band to the control bar, on the top row, at position in the
    // band order (-1: after the others).
    QToolBar *AddBand(const QString &objectName, const QString &hint, int position = -1);
    // Every band in band order, the menu tool bar first.
    QList<QToolBar *> Bands() const { return m_bands; }

    // Sizes the menu tool bar to the sum of its buttons' widths (width,
    // minimum and maximum), so translated captions are never cut.
    void LayoutMenuToolBar();

    // "ToolBars": the bands' layout text, and back. A text that cannot be
    // read leaves the bands as they are and gives false.
    QString BandsText() const;
    bool ApplyBandsText(const QString &text);

    // Reads the window's elements of the settings root (default: "ToolBars"
    // and "Position"). root may be null.
    virtual void LoadSettings(XmlElement *root);
    // Writes them back; elements written move to the end of the document.
    virtual void SaveSettings(XmlElement *root);
    // Fills the image lists from the bitmaps (a null bitmap empties its
    // list) and calls ImagesChanged.
    void ApplyImages(const QImage &tools, const QImage &folders, const QImage &go);
    // Grid lines of the window's main list.
    virtual void SetGridLines(bool on) { Q_UNUSED(on); }

    // A label, an editable address box and a go button in a band of their
    // own: the address band of the FTP and web explorers.
    struct AddressBand
    {
        QToolBar *Band = nullptr;
        QLabel *Label = nullptr;
        QComboBox *PathBox = nullptr;
        QToolButton *GoButton = nullptr;
    };
    AddressBand AddAddressBand(const QString &hint);

protected:
    // A new action of the window with a hint and, when image is not
    // negative, the tool strip's image of that index.
    QAction *NewAction(const char *name, const QString &caption, const QString &hint, int image);
    // The image lists changed: put the images on the buttons and views.
    virtual void ImagesChanged() {}
    void closeEvent(QCloseEvent *event) override;

private:
    QList<QToolBar *> m_bands;
};

} // namespace SIVANO_EXPLORER_NS
