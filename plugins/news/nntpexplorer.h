#pragma once

#include "plugins/explorer/explorerform.h"

class QLabel;
class QLineEdit;
class QSplitter;
class QTreeWidget;

namespace NewsRover {

// The news explorer window: the server and group tree at the left, the
// message tree of the open group, and the filter band beside the general
// and menu tool bars. Its settings add "Columns" (the message tree's header
// state in hexadecimal) to those of every explorer window.
class TfoNntpExplorer : public TExplorerForm
{
    Q_OBJECT

public:
    explicit TfoNntpExplorer(QWidget *parent = nullptr);

    QToolBar *ToolBar = nullptr;  // the general tool bar
    QToolBar *FilterBand = nullptr;
    QLabel *FilterLabel = nullptr;
    QLineEdit *FilterBox = nullptr;
    QToolButton *FilterButton = nullptr;  // carries the go glyph
    QSplitter *Splitter = nullptr;
    QTreeWidget *NewsTree = nullptr;
    QTreeWidget *MsgTree = nullptr;

    void LoadSettings(XmlElement *root) override;
    void SaveSettings(XmlElement *root) override;
    // Horizontal and vertical lines between the message tree's cells.
    void SetGridLines(bool on) override;
    bool GridLines() const { return m_gridLines; }

protected:
    void ImagesChanged() override;

private:
    bool m_gridLines = false;
};

} // namespace NewsRover
