// The window texts of a language file: each element under the root sets the
// texts of a window's components, found by name. Every kind of component a
// language file names is in the test window, besides the download
// properties window the plug-ins show. Applying the file twice gives what
// applying it once gives: a language chosen again changes nothing more.
#include "fuzztree.h"
#include "fuzzwindows.h"

#include "contract/downloadproperties.h"
#include "contract/downloadtexts.h"
#include "contract/zrtranslator.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// One component of each kind, named as a form's would be.
std::unique_ptr<QWidget> testWindow()
{
    auto window = std::make_unique<QDialog>();
    window->setObjectName(QStringLiteral("foTest"));
    auto *layout = new QVBoxLayout(window.get());
    auto *tabs = named(new QTabWidget, "tabs");
    tabs->addTab(named(new QWidget, "tsFirst"), QStringLiteral("First"));
    tabs->addTab(named(new QWidget, "tsSecond"), QStringLiteral("Second"));
    layout->addWidget(tabs);
    auto *box = named(new QToolBox, "toolBox");
    box->addItem(named(new QWidget, "boxPage"), QStringLiteral("Page"));
    layout->addWidget(box);
    auto *combo = named(new QComboBox, "cbKind");
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    layout->addWidget(combo);
    auto *list = named(new QListWidget, "lbItems");
    list->addItem(QStringLiteral("one"));
    layout->addWidget(list);
    auto *tree = named(new QTreeWidget, "tvTree");
    tree->setColumnCount(2);
    auto *parent = new QTreeWidgetItem(tree, {QStringLiteral("parent")});
    new QTreeWidgetItem(parent, {QStringLiteral("child")});
    layout->addWidget(tree);
    auto *table = named(new QTableWidget(2, 3), "grid");
    layout->addWidget(table);
    auto *view = named(new QListView, "lvModel");
    view->setModel(new QStringListModel({QStringLiteral("x")}, view));
    layout->addWidget(view);
    layout->addWidget(named(new QLineEdit, "edName"));
    layout->addWidget(named(new QLabel, "lblName"));
    layout->addWidget(named(new QPlainTextEdit, "mmPlain"));
    layout->addWidget(named(new QTextEdit, "mmRich"));
    layout->addWidget(named(new QGroupBox, "gbGroup"));
    layout->addWidget(named(new QPushButton, "btOk"));
    auto *bar = named(new QToolBar, "tbBar");
    layout->addWidget(bar);
    auto *menu = named(new QMenu(window.get()), "mnFile");
    auto *action = named(new QAction(window.get()), "actOpen");
    menu->addAction(action);
    bar->addAction(action);
    layout->addWidget(named(new QDockWidget, "dock"));
    // Another window inside it keeps its own texts.
    named(new QDialog(window.get()), "foInner");
    return window;
}

// The texts of a window and its components, as one text.
QByteArray texts(const QWidget *window)
{
    QStringList out;
    const auto add = [&out](const QObject *object) {
        out << object->objectName();
        for (const char *property : {"windowTitle", "toolTip", "statusTip", "text", "title", "plainText"}) {
            const QVariant value = object->property(property);
            if (value.isValid())
                out << value.toString();
        }
        if (const auto *combo = qobject_cast<const QComboBox *>(object))
            for (int i = 0; i < combo->count(); ++i)
                out << combo->itemText(i);
        if (const auto *list = qobject_cast<const QListWidget *>(object))
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
        if (const auto *tabs = qobject_cast<const QTabWidget *>(object))
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i) << tabs->tabToolTip(i);
        if (const auto *view = qobject_cast<const QAbstractItemView *>(object); view && view->model())
            for (int i = 0; i < view->model()->columnCount(); ++i)
                out << view->model()->headerData(i, Qt::Horizontal).toString();
    };
    add(window);
    for (const QObject *child : window->findChildren<QObject *>())
        add(child);
    return out.join(QLatin1Char('\n')).toUtf8();
}

QStringList windowNames()
{
    return {QStringLiteral("foTest"), QStringLiteral("foDownloadProperties"), QStringLiteral("tabs"),
            QStringLiteral("tsFirst"), QStringLiteral("toolBox"), QStringLiteral("boxPage"),
            QStringLiteral("cbKind"), QStringLiteral("lbItems"), QStringLiteral("tvTree"),
            QStringLiteral("grid"), QStringLiteral("lvModel"), QStringLiteral("edName"),
            QStringLiteral("lblName"), QStringLiteral("mmPlain"), QStringLiteral("mmRich"),
            QStringLiteral("gbGroup"), QStringLiteral("btOk"), QStringLiteral("tbBar"),
            QStringLiteral("mnFile"), QStringLiteral("actOpen"), QStringLiteral("dock"),
            QStringLiteral("foInner"), QStringLiteral("cbPriority"), QStringLiteral("edUrl"),
            QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("Items"),
            QStringLiteral("Columns"), QStringLiteral("Text")};
}

// Each window element of the file applied to both windows, as a language
// chosen applies them; the texts they end with.
QByteArray translateAll(const XmlElement *root, QWidget *window, QWidget *properties)
{
    for (const XmlElement *element : root->children()) {
        ZrTranslator::Translate(window, *element);
        ZrTranslator::Translate(properties, *element);
    }
    return texts(window) + texts(properties);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    offscreenApplication();
    XmlDocument doc;
    FuzzTree tree(data, size);
    if (!tree.build(doc, QStringLiteral("Sivano"), windowNames()))
        return 0;
    static const TDownloadTexts english;
    // A language file has one element per window: each is tried on both.
    std::unique_ptr<QWidget> window = testWindow();
    TfoDownloadProperties properties(TDownloadFacts{}, english, [](const TDownloadFacts &) {});
    const QByteArray once = translateAll(doc.root(), window.get(), &properties);
    const QByteArray twice = translateAll(doc.root(), window.get(), &properties);
    if (once != twice)
        fuzzFail("a language file applied again changed the windows", once, twice);
    return 0;
}
