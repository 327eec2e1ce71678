/*
 * Applies a loaded language file to Qt windows. LoadFromFile parses into a fresh XmlDocument, and
 * only on success replaces the held one and passes its root to VarMessages. Translate looks up the
 * window's element under the root by ElementName and applies its attributes to the window. It then
 * gathers the window's named descendants into a multi-hash keyed by lower-cased name, and applies
 * each child element to every component of that name. apply matches each attribute name without
 * regard to case and hands it to a setter that picks the Qt call by the object's type; Items and
 * Columns values are split as comma text first.
 */
#include "contract/zrtranslator.h"

#include "base/commatext.h"
#include "base/xmldocument.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QMultiHash>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Matched without regard to case in apply, so "caption" or "CAPTION" work as well.
const QString CaptionAttribute = QStringLiteral("Caption");
const QString HintAttribute = QStringLiteral("Hint");
const QString ItemsAttribute = QStringLiteral("Items");
const QString ColumnsAttribute = QStringLiteral("Columns");
const QString TextAttribute = QStringLiteral("Text");

// Sets a writable property of that name; false when the object has none.
bool setTextProperty(QObject *object, const char *name, const QString &text)
{
    const QMetaObject *meta = object->metaObject();
    // Only declared properties are accepted, because setProperty with an undeclared name would add
    // a dynamic property instead of changing any text.
    const int index = meta->indexOfProperty(name);
    if (index < 0 || !meta->property(index).isWritable())
        return false;
    return object->setProperty(name, text);
}

// The tab widget or tool box that shows page, with the page's index there.
QTabWidget *tabOf(QWidget *page, int *index)
{
    // A tab page's parent is the stack inside the tab widget, so the tab widget sits two parents
    // up.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    *index = tabs ? tabs->indexOf(page) : -1;
    return *index >= 0 ? tabs : nullptr;
}

QToolBox *toolBoxOf(QWidget *page, int *index)
{
    // The walk stops at the first window, so a tool box beyond the page's own window is never
    // used.
    for (QWidget *up = page->parentWidget(); up; up = up->parentWidget()) {
        if (auto *box = qobject_cast<QToolBox *>(up)) {
            *index = box->indexOf(page);
            // The nearest tool box decides: if the widget is not one of its items directly, the
            // result is null and no higher box is tried.
            return *index >= 0 ? box : nullptr;
        }
        if (up->isWindow())
            break;
    }
    *index = -1;
    return nullptr;
}

void setCaption(QObject *object, const QString &text)
{
    // Actions are not widgets, so they are handled before the widget cast.
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setText(text);
        return;
    }
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) {
        // Other non-widget objects take "text", else "title", if they declare either.
        if (!setTextProperty(object, "text", text))
            setTextProperty(object, "title", text);
        return;
    }
    int index = -1;
    // Menus and group boxes are tested before the isWindow branch, because a menu is itself a
    // window and would otherwise only get a window title.
    if (auto *menu = qobject_cast<QMenu *>(widget))
        menu->setTitle(text);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (qobject_cast<QToolBar *>(widget) || qobject_cast<QDockWidget *>(widget) || widget->isWindow())
        widget->setWindowTitle(text);
    else if (QTabWidget *tabs = tabOf(widget, &index))
        tabs->setTabText(index, text);
    else if (QToolBox *box = toolBoxOf(widget, &index))
        box->setItemText(index, text);
    else if (!setTextProperty(widget, "text", text) && !setTextProperty(widget, "title", text))
        widget->setWindowTitle(text);
}

// A hint "short|long" gives the tool tip and the status-bar text apart; an
// empty short part leaves the tool tip to the caption. A hint without "|"
// is both.
void setHint(QObject *object, const QString &text)
{
    // For example, "Open|Opens a file" gives tip "Open" and status "Opens a file"; "|Opens" gives
    // an empty tip; "Open" gives "Open" for both.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    const QString tip = bar < 0 ? text : text.left(bar);
    const QString status = bar < 0 ? text : text.mid(bar + 1);
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setToolTip(tip);
        action->setStatusTip(status);
        return;
    }
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return;
    widget->setToolTip(tip);
    widget->setStatusTip(status);
    if (auto *menu = qobject_cast<QMenu *>(widget)) {
        // The menu's action is what shows the menu in its parent menu or bar, so the hint goes
        // there too.
        menu->menuAction()->setToolTip(tip);
        menu->menuAction()->setStatusTip(status);
    }
    int index = -1;
    // The page's own tip shows only over its body, so the tab or tool-box header gets the tip as
    // well.
    if (QTabWidget *tabs = tabOf(widget, &index))
        tabs->setTabToolTip(index, tip);
    else if (QToolBox *box = toolBoxOf(widget, &index))
        box->setItemToolTip(index, tip);
}

// The entries of a list take the texts in order; the list keeps its
// current entry and each entry's data, and grows when there are more texts.
void setItems(QObject *object, const QStringList &items)
{
    if (auto *combo = qobject_cast<QComboBox *>(object)) {
        // setItemText keeps each entry's data and the current index; entries beyond the texts stay
        // as they are.
        for (int i = 0; i < items.size(); ++i) {
            if (i < combo->count())
                combo->setItemText(i, items.at(i));
            else
                combo->addItem(items.at(i));
        }
    } else if (auto *list = qobject_cast<QListWidget *>(object)) {
        for (int i = 0; i < items.size(); ++i) {
            if (i < list->count())
                list->item(i)->setText(items.at(i));
            else
                list->addItem(items.at(i));
        }
    } else if (auto *tree = qobject_cast<QTreeWidget *>(object)) {
        // Each entry's first column, parents before their children, as the
        // tree lists them; entries are never added.
        int next = 0;
        // The iterator goes parents before children. For example, a tree A(A1, A2), B with "x,y,z"
        // gives A=x, A1=y, A2=z and leaves B unchanged.
        for (QTreeWidgetItemIterator it(tree); *it && next < items.size(); ++it)
            (*it)->setText(0, items.at(next++));
    } else if (auto *view = qobject_cast<QAbstractItemView *>(object)) {
        // Other views are changed only when their model is a string-list model, whose whole list
        // is replaced.
        if (auto *model = qobject_cast<QStringListModel *>(view->model()))
            model->setStringList(items);
    }
}

// Header captions of the columns the view has; extra texts are ignored.
void setColumns(QObject *object, const QStringList &columns)
{
    auto *view = qobject_cast<QAbstractItemView *>(object);
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return;
    // For example, 3 texts for 5 columns set the first 3; 5 texts for 2 columns set 2.
    const int count = std::min(int(columns.size()), model->columnCount());
    for (int i = 0; i < count; ++i)
        model->setHeaderData(i, Qt::Horizontal, columns.at(i));
}

void setPlainText(QObject *object, const QString &text)
{
    // A plain-text edit is not a rich-text edit, so each is tested separately.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(object))
        edit->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(object))
        rich->setPlainText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(object))
        line->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(object))
        label->setText(text);
    else if (!setTextProperty(object, "plainText", text))
        setTextProperty(object, "text", text);
}

void apply(QObject *object, const XmlElement &element)
{
    // Attributes apply in element order, so for a label a later "Text" overrides an earlier
    // "Caption"; unknown attributes are ignored.
    for (const auto &[name, value] : element.attributes()) {
        if (name.compare(CaptionAttribute, Qt::CaseInsensitive) == 0)
            setCaption(object, value);
        else if (name.compare(HintAttribute, Qt::CaseInsensitive) == 0)
            setHint(object, value);
        else if (name.compare(ItemsAttribute, Qt::CaseInsensitive) == 0)
            setItems(object, CommaText::split(value));
        else if (name.compare(ColumnsAttribute, Qt::CaseInsensitive) == 0)
            setColumns(object, CommaText::split(value));
        else if (name.compare(TextAttribute, Qt::CaseInsensitive) == 0)
            setPlainText(object, value);
    }
}

// The named components of window, by objectName. Other windows inside it
// (dialogs it owns) have elements of their own and are left out; menus are
// windows of their own kind but belong to it.
void collect(const QObject *parent, QMultiHash<QString, QObject *> &components)
{
    // children() includes non-widget objects such as actions, so named actions are translated too;
    // every component that shares a name is kept.
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget->isWindow() && !qobject_cast<QMenu *>(widget))
            continue;
        if (!child->objectName().isEmpty())
            components.insert(child->objectName().toLower(), child);
        collect(child, components);
    }
}

} // namespace

ZrTranslator::ZrTranslator() = default;
ZrTranslator::~ZrTranslator() = default;

// The file is parsed into a new document, so a failure leaves the loaded one and its file name
// untouched.
bool ZrTranslator::LoadFromFile(const QString &fileName, QString *error)
{
    auto document = std::make_unique<XmlDocument>();
    if (!document->loadFromFile(fileName)) {
        if (error)
            *error = QStringLiteral("Language not applied: %1").arg(document->errorString());
        return false;
    }
    m_document = std::move(document);
    m_fileName = fileName;
    // The root is taken from m_document after the move; document no longer owns it.
    VarMessages.translate(*m_document->root());
    if (error)
        error->clear();
    return true;
}

const XmlElement *ZrTranslator::Root() const
{
    return m_document ? m_document->root() : nullptr;
}

QString ZrTranslator::ElementName(const QObject *window)
{
    // For example, "MainForm_2" gives "MainForm", a name without "_" is taken whole, and an empty
    // name gives an empty result, which Translate skips.
    return window ? window->objectName().section(QLatin1Char('_'), 0, 0) : QString();
}

void ZrTranslator::Translate(QWidget *window) const
{
    const QString name = ElementName(window);
    if (!m_document || name.isEmpty())
        return;
    if (const XmlElement *element = m_document->root()->child(name))
        Translate(window, *element);
}

void ZrTranslator::Translate(QWidget *window, const XmlElement &element)
{
    if (!window)
        return;
    apply(window, element);
    QMultiHash<QString, QObject *> components;
    collect(window, components);
    // Element names are lower-cased like the keys, so they match objectNames without regard to
    // case; elements naming no component find nothing.
    for (const XmlElement *item : element.children()) {
        const QList<QObject *> found = components.values(item->name().toLower());
        for (QObject *component : found)
            apply(component, *item);
    }
}

QString ZrTranslator::SectionText(const QString &section, const QString &key) const
{
    // An empty key gives an empty result without a lookup.
    const XmlElement *part = m_document && !key.isEmpty() ? m_document->root()->child(section) : nullptr;
    const XmlElement *item = part ? part->child(key) : nullptr;
    if (!item)
        return QString();
    return item->value().isEmpty() ? item->attribute(QStringLiteral("Value")) : item->value();
}

QHash<QString, QString> ZrTranslator::Messages() const
{
    QHash<QString, QString> messages;
    const XmlElement *section = m_document ? m_document->root()->child(QLatin1String(TranslatorStrings::SectionName)) : nullptr;
    if (!section)
        return messages;
    for (const XmlElement *item : section->children()) {
        const QString text = item->value().isEmpty() ? item->attribute(QStringLiteral("Value")) : item->value();
        // The first non-empty text for a name wins, without regard to case. For example, an empty
        // "OK" followed by "ok" = "Yes" gives "ok" → "Yes".
        if (!text.isEmpty() && !messages.contains(item->name().toLower()))
            messages.insert(item->name().toLower(), text);
    }
    return messages;
}
