#include "common/controllerscope.h"
#include "common/testfiles.h"
#include "common/xvfbserver.h"
#include "base/commatext.h"
#include "base/reasons.h"
#include "base/xmldocument.h"
#include "contract/downloadproperties.h"
#include "contract/downloadtexts.h"
#include "contract/notifier.h"
#include "contract/zrtranslator.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/engine/startpoint.h"
#include "core/sucker.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/outlookbar.h"
#include "ui/forms/addagain.h"
#include "ui/forms/adddownload.h"
#include "ui/forms/addfilter.h"
#include "ui/forms/addpopup.h"
#include "ui/forms/addspam.h"
#include "ui/forms/addurls.h"
#include "ui/forms/categories.h"
#include "ui/forms/ftpterminate.h"
#include "ui/forms/hint.h"
#include "ui/forms/languagemenu.h"
#include "ui/forms/listexchange.h"
#include "ui/forms/main.h"
#include "ui/forms/maxdownloads.h"
#include "ui/forms/newjob.h"
#include "ui/forms/nntpterminate.h"
#include "ui/forms/options.h"
#include "ui/forms/pluginmenus.h"
#include "ui/forms/progress.h"
#include "ui/forms/projectopen.h"
#include "ui/forms/projectproperties.h"
#include "ui/forms/projectterminate.h"
#include "ui/forms/resume.h"
#include "ui/forms/scheduler.h"
#include "ui/forms/sform.h"
#include "ui/forms/stats.h"
#include "ui/forms/tips.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include <memory>
#include "testpaths.h"

namespace {

const char *const GermanLanguage = R"(<?xml version="1.0" encoding="UTF-8"?>
<Translation>
  <Strings><DownAdded>Download hinzugefügt</DownAdded></Strings>
  <foMain>
    <mnuFile Caption="&amp;Datei"/>
    <actMenuHelp Caption="&amp;Hilfe"/>
    <actHistoryWeek Caption="Diese &amp;Woche"/>
  </foMain>
  <foProbe Caption="Probe auf Deutsch">
    <btnGo Caption="&amp;Los" Hint="Startet die Probe"/>
    <cbKind Items="Eins,Zwei"/>
    <tvFiles Columns="Name,Größe"/>
  </foProbe>
</Translation>
)";

// A secondary window with a caption, a hint, combo items and columns.
class TfoProbe : public TSForm
{
    Q_OBJECT

public:
    TfoProbe()
    {
        setObjectName(QStringLiteral("foProbe"));
        setWindowTitle(QStringLiteral("Probe"));
        auto *layout = new QVBoxLayout(this);
        auto *go = new QPushButton(QStringLiteral("&Go"), this);
        go->setObjectName(QStringLiteral("btnGo"));
        combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("cbKind"));
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        tree = new QTreeWidget(this);
        tree->setObjectName(QStringLiteral("tvFiles"));
        tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
        for (QWidget *w : {static_cast<QWidget *>(go), static_cast<QWidget *>(combo), static_cast<QWidget *>(tree)})
            layout->addWidget(w);
    }
    QString button() const { return findChild<QPushButton *>(QStringLiteral("btnGo"))->text(); }
    QString hint() const { return findChild<QPushButton *>(QStringLiteral("btnGo"))->toolTip(); }
    QComboBox *combo;
    QTreeWidget *tree;
};

// A 16 x 16 bitmap in hex text: a red frame (the transparent colour of its
// top-left pixel) around blue.
QByteArray flagHex()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data.toHex();
}

// A bitmap header that claims 30000 x 30000 pixels, without the pixels.
QByteArray hugeFlagHex()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    const qint32 side = 30000;
    data.replace(18, 4, QByteArray(reinterpret_cast<const char *>(&side), 4));
    data.replace(22, 4, QByteArray(reinterpret_cast<const char *>(&side), 4));
    return data.toHex();
}

// A controller in a temporary program folder with the given language files
// and settings, and a main window over it.
struct LanguageRig
{
    explicit LanguageRig(const QMap<QString, QByteArray> &languages, const QString &elements = QString(),
                         const QStringList &plugins = {})
        : scope({}, plugins)
    {
        QDir(scope.Folder.path()).mkpath(QStringLiteral("Languages"));
        for (auto it = languages.begin(); it != languages.end(); ++it)
            writeFile(scope.Folder.filePath(QStringLiteral("Languages/") + it.key()), it.value());
        writeFile(scope.Folder.filePath(QStringLiteral("Options.xml")),
                  QStringLiteral("<?xml version=\"1.0\"?>\n<Options><LastUpdateCheck>99999999</LastUpdateCheck>"
                                 "<TipOfTheDay>0</TipOfTheDay>%1</Options>\n")
                      .arg(elements)
                      .toUtf8());
        window = std::make_unique<TfoMain>();
        window->FormCreate();
    }
    ~LanguageRig() { window.reset(); }

    QMenu *languages() const { return window->Menu(QStringLiteral("mnuLanguage")); }
    QString language() const { return Sucker->Options->GetStr(optLanguage); }
    QString fileTitle() const { return window->Menu(QStringLiteral("mnuFile"))->title(); }
    QString storedLanguage() const
    {
        XmlDocument doc;
        if (!doc.loadFromFile(scope.Folder.filePath(QStringLiteral("Options.xml"))))
            return QStringLiteral("<unreadable>");
        return doc.root()->childValue(QStringLiteral("Language"));
    }

    ControllerScope scope;
    std::unique_ptr<TfoMain> window;
};

// The program's own language files.
QString programLanguage(const QString &name)
{
    return QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder/Languages/") + name;
}

// Every named action, menu and tool bar of a main window with its caption.
QMap<QString, QString> captions(const TfoMain &window)
{
    QMap<QString, QString> out;
    for (QAction *action : window.findChildren<QAction *>())
        if (!action->objectName().isEmpty())
            out.insert(action->objectName(), action->text());
    for (QMenu *menu : window.findChildren<QMenu *>())
        if (!menu->objectName().isEmpty())
            out.insert(menu->objectName(), menu->title());
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        out.insert(bar->objectName(), bar->windowTitle());
    return out;
}

// What a language file sets: "Strings/Key" (a key given twice counted
// twice), "window@Attribute" and "window/component@Attribute"; lists of
// entries and columns with their count ("window/component@Items:3").
QStringList languageKeys(const QString &file)
{
    XmlDocument document;
    if (!document.loadFromFile(file))
        return {};
    QStringList keys;
    for (const XmlElement *window : document.root()->children()) {
        for (const auto &[attribute, value] : window->attributes())
            keys.append(window->name() + QLatin1Char('@') + attribute);
        for (const XmlElement *item : window->children()) {
            QString key = window->name() + QLatin1Char('/') + item->name();
            while (keys.contains(key))
                key += QLatin1Char('+');
            if (item->attributes().empty())
                keys.append(key);
            for (const auto &[attribute, value] : item->attributes()) {
                const bool list = attribute == QLatin1String("Items") || attribute == QLatin1String("Columns");
                keys.append(key + QLatin1Char('@') + attribute
                            + (list ? QLatin1Char(':') + QString::number(CommaText::split(value).size()) : QString()));
            }
        }
    }
    return keys;
}


// What a person reads in a window, by where it shows: "path:title",
// "path:text", "path:item3", "path:column2", "path:tip"... A path is made of
// objectNames (class and place for unnamed widgets), so two copies of one
// window give the same keys.
using ShownTexts = QMap<QString, QString>;

QString componentKey(const QObject *object, const QObject *window)
{
    QStringList parts;
    for (const QObject *o = object; o && o != window; o = o->parent()) {
        QString name = o->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) {
            const QObject *up = o->parent();
            name = QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#')
                   + QString::number(up ? up->children().indexOf(const_cast<QObject *>(o)) : 0);
        }
        parts.prepend(name);
    }
    return parts.join(QLatin1Char('/'));
}

// As shown: no accelerator marks, rich text as its words.
QString shown(const QString &text)
{
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    plain.replace(QLatin1String("&&"), QLatin1String("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return plain.simplified();
}

void addText(ShownTexts &texts, const QString &key, const QString &text)
{
    const QString plain = shown(text);
    if (!plain.isEmpty())
        texts.insert(key, plain);
}

// The favourites are the user's own sites; the languages are named after
// their files.
bool namedByUser(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o->objectName().startsWith(QLatin1String("site")) || o->objectName() == QLatin1String("mnuLanguage"))
            return true;
    }
    return false;
}

void addActionTexts(ShownTexts &texts, const QString &key, const QAction *action)
{
    if (action->isSeparator() || !action->isVisible())
        return;
    // An action without a caption of its own shows nothing.
    if (action->text() != action->objectName())
        addText(texts, key + QLatin1String(":text"), action->text());
    // A tool tip of its own: without one Qt shows the caption again,
    // without its dots.
    QString caption = shown(action->text());
    if (caption.endsWith(QLatin1String("...")))
        caption.chop(3);
    if (shown(action->toolTip()) != caption)
        addText(texts, key + QLatin1String(":tip"), action->toolTip());
}

// The texts of the widgets of window that show now, its menus' entries and
// its actions.
void collectShown(QWidget *window, ShownTexts &texts)
{
    addText(texts, QStringLiteral(":title"), window->windowTitle());
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isWindow() || !widget->isVisibleTo(window))
            continue;
        const QString key = componentKey(widget, window);
        if (!widget->toolTip().isEmpty())
            addText(texts, key + QLatin1String(":tip"), widget->toolTip());
        if (auto *label = qobject_cast<QLabel *>(widget))
            addText(texts, key + QLatin1String(":text"), label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            addText(texts, key + QLatin1String(":text"), button->text());
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            addText(texts, key + QLatin1String(":placeholder"), edit->placeholderText());
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            addText(texts, key + QLatin1String(":title"), group->title());
        if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    addText(texts, key + QLatin1String(":tab") + QString::number(i), tabs->tabText(i));
        }
        if (auto *box = qobject_cast<QToolBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                addText(texts, key + QLatin1String(":tab") + QString::number(i), box->itemText(i));
        }
        // What the user typed or chose keeps its words, and so do the lists
        // of what the machine or the caller names (network cards and ports, the
        // extensions found); the entries of fixed lists are the window's own.
        static const QStringList namedByOthers = {QStringLiteral("AdaptersBox"), QStringLiteral("PortsList"),
                                                 QStringLiteral("ExtList")};
        if (namedByOthers.contains(widget->objectName()))
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(widget); combo && !combo->isEditable()) {
            for (int i = 0; i < combo->count(); ++i)
                addText(texts, key + QLatin1String(":item") + QString::number(i), combo->itemText(i));
        }
        if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                addText(texts, key + QLatin1String(":item") + QString::number(i), list->item(i)->text());
        }
        if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
            int i = 0;
            for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i)
                addText(texts, key + QLatin1String(":item") + QString::number(i), (*it)->text(0));
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            QHeaderView *header = nullptr;
            if (auto *treeView = qobject_cast<QTreeView *>(view))
                header = treeView->isHeaderHidden() ? nullptr : treeView->header();
            else if (auto *table = qobject_cast<QTableView *>(view))
                header = table->horizontalHeader()->isVisible() ? table->horizontalHeader() : nullptr;
            for (int i = 0; header && i < view->model()->columnCount(); ++i)
                if (!header->isSectionHidden(i))
                    addText(texts, key + QLatin1String(":column") + QString::number(i),
                            view->model()->headerData(i, Qt::Horizontal).toString());
        }
    }
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        if (namedByUser(menu))
            continue;
        const QString key = componentKey(menu, window);
        if (menu->menuAction()->isVisible())
            addText(texts, key + QLatin1String(":title"), menu->title());
        for (QAction *action : menu->actions())
            if (!namedByUser(action))
                addActionTexts(texts, key + QLatin1Char('/') + componentKey(action, action->parent()), action);
    }
    for (QAction *action : window->findChildren<QAction *>())
        if (!action->associatedObjects().isEmpty() && !namedByUser(action))
            addActionTexts(texts, componentKey(action, window), action);
}

// Shows the page of a stacked widget, and the pages that hold that one.
void reveal(QWidget *page, QWidget *window)
{
    for (QWidget *w = page; w && w != window; w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            stack->setCurrentWidget(w);
}

// Controls shown at once that answer to one access key: (window/page, the
// clashing controls' names), added to as windows are walked.
using KeyClashes = QMap<QString, QList<QStringList>>;

void addClashingKeys(QWidget *window, const QString &page, KeyClashes &clashes)
{
    QMap<int, QStringList> owners;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            text = label->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w); group && group->isCheckable())
            text = group->title();
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key[0].toCombined()] << w->objectName();
    }
    for (QStringList &names : owners)
        if (names.size() > 1) {
            names.sort();
            clashes[window->objectName() + QLatin1Char('/') + page] << names;
        }
}

// Where the texts cut short and the dialogs with minimise or maximise
// buttons are written while a walk looks for them; null otherwise.
QStringList *cutTexts = nullptr;

// Texts the window does not show whole at its size: a label or a button
// narrower than its text, a group box narrower than its title, a title
// wider than the window leaves it beside a title bar's icon and buttons.
void addCutTexts(QWidget *window, const QString &page)
{
    const QString where = window->objectName() + QLatin1Char('/') + page + QLatin1Char(' ');
    if (page.isEmpty() && !window->windowTitle().isEmpty()) {
        QFont bold = QGuiApplication::font();
        bold.setBold(true);
        if (window->width() < QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 100)
            *cutTexts << where + QLatin1String(":title: ") + window->windowTitle();
        if (qobject_cast<QDialog *>(window)
            && (window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)))
            *cutTexts << where + QLatin1String(":minimise or maximise button");
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window || !widget->isVisible() || widget->width() <= 0)
            continue;
        const QString key = where + componentKey(widget, window) + QLatin1String(": ");
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QString text = shown(label->text());
            if (label->wordWrap() || text.isEmpty() || Qt::mightBeRichText(label->text()) || text.contains(QLatin1Char('\n'))
                || label->hasScaledContents())
                continue;
            if (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
                *cutTexts << key + text;
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (qobject_cast<QToolButton *>(widget) || shown(button->text()).isEmpty())
                continue;
            // The text beside a box's or a button's own margins (the
            // style's smallest button width is no part of the text).
            const int margins = qobject_cast<QPushButton *>(widget) ? 8 : 22;
            if (button->fontMetrics().horizontalAdvance(shown(button->text())) + margins > button->width())
                *cutTexts << key + shown(button->text());
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            const QString title = shown(group->title());
            if (!title.isEmpty() && group->fontMetrics().horizontalAdvance(title) + 16 > group->width())
                *cutTexts << key + title;
        }
    }
}

// Every page of window in turn, each page's texts (and picture, when shots
// names a folder) added. The window is left on its first pages.
ShownTexts walkWindow(QWidget *window, const QString &shots = QString(), const QString &label = QString(),
                      KeyClashes *clashes = nullptr)
{
    ShownTexts texts;
    auto take = [&](const QString &page) {
        QCoreApplication::processEvents();
        collectShown(window, texts);
        if (cutTexts)
            addCutTexts(window, page);
        if (clashes)
            addClashingKeys(window, page, *clashes);
        if (!shots.isEmpty())
            window->grab().save(QDir(shots).filePath(label + (page.isEmpty() ? QString() : QLatin1Char('-') + page) + QLatin1String(".png")));
    };
    take(QString());
    QList<QPointer<QWidget>> pages;
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        // Only stacks of the window itself: a page of a tab widget is one
        // of its pages, the inner stacks of combo boxes and the like are not.
        const bool inner = stack->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<QTabWidget *>(stack->parentWidget());
        if (stack->window() != window || inner)
            continue;
        for (int i = 0; i < stack->count(); ++i)
            pages << stack->widget(i);
    }
    for (const QPointer<QWidget> &page : std::as_const(pages)) {
        if (!page)
            continue;
        reveal(page, window);
        QString name = page->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            name = componentKey(page, window);
        take(name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('#'), QLatin1Char('_')));
    }
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>())
        if (stack->count() > 0 && stack->window() == window)
            stack->setCurrentIndex(0);
    return texts;
}

// Words a French window shows as they are in English: names, units and
// words the two languages write alike.
bool sameInFrench(const QString &text)
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        const char *const list[] = {
            "sivano", "ftp", "http", "https", "nntp", "smtp", "pop3", "url", "urls", "ok", "proxy", "proxys",
            "ip", "kb", "mb", "gb", "ko", "mo", "go", "kbytes", "bytes", "mhtml", "html", "htm", "css", "id",
            "port", "type", "date", "description", "total", "message", "messages", "options", "extensions",
            "destination", "source", "pause", "mode", "cookies", "minimum", "maximum", "normal", "info",
            "article", "articles", "question", "local", "global", "format", "images", "actions", "action",
            "notes", "position", "sections", "section", "e-mail", "e", "mail", "email", "max", "min", "s",
            "k", "b", "ms", "x", "xml", "spam", "java", "javascript", "linux", "x11", "utf", "ascii",
            "newsgroup", "newsgroups", "antivirus", "ping", "mirror", "host", "user", "agent", "user-agent",
            "login", "bcc", "cc", "from", "subject", "re", "fw", "fwd", "to", "index", "zip", "exe", "png",
            "csv", "dr", "mentorix", "menu", "archives", "scripts", "active", "antivirus", "php", "ntlm", "apop",
            "pop", "getright", "netscape", "navigator", "opera", "lynx", "chromium", "chrome", "epiphany",
            "falkon", "konqueror", "internet", "explorer", "mime", "tcp", "dns", "ssl", "tls", "ascii",
            "interface", "confirmations", "types", "minutes", "identification",
        };
        for (const char *word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    // The commands an FTP proxy of each kind expects, written as the
    // proxy's own manuals write them.
    static const QSet<QString> commands = {QStringLiteral("USER user@hostname"), QStringLiteral("OPEN"),
                                           QStringLiteral("USER@FIREWALLUSER@HOSTNAME"),
                                           QStringLiteral("USER PASS USER PASS")};
    if (commands.contains(text) || text.contains(QLatin1String("://")) || text.startsWith(QLatin1Char('/'))
        || text.startsWith(QLatin1Char('~')))
        return true;
    static const QRegularExpression wordPattern(QStringLiteral("[^\\W\\d_]+"));
    for (auto match = wordPattern.globalMatch(text); match.hasNext();) {
        if (!words.contains(match.next().captured().toLower()))
            return false;
    }
    return true;
}

// The texts of a protocol plug-in, which the program sets to its language
// before the windows hear of a change.
TDownloadTexts &downloadTexts()
{
    static TDownloadTexts texts;
    return texts;
}

// A half-fetched download's properties.
QWidget *downloadProperties()
{
    TDownloadFacts facts;
    facts.Url = QStringLiteral("http://example.com/file.zip");
    facts.FileName = QStringLiteral("file.zip");
    facts.Size = 1000;
    facts.Received = 400;
    facts.Status = dsStopped;
    facts.Parts = TDownloadFacts::PartsOf(1000, {{400, -1}});
    facts.ThreadsCount = 2;
    facts.Retries = 3;
    return new TfoDownloadProperties(facts, downloadTexts(), {});
}

// The modal dialog an action of window opens, walked and closed; empty
// when the window has no such action or nothing opened.
ShownTexts walkDialog(QWidget *window, const QString &action, const QString &shots, const QString &label,
                      KeyClashes *clashes)
{
    ShownTexts texts;
    auto *trigger = window->findChild<QAction *>(action);
    if (!trigger)
        return texts;
    QTimer::singleShot(0, window, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            texts = walkWindow(dialog, shots, label, clashes);
            dialog->close();
        }
    });
    trigger->trigger();
    return texts;
}

// The reasons the program builds into its messages, in the language in
// use: an XML file that does not read, a file the system refuses, a
// download that fails, a project without a file name.
QStringList reasons()
{
    QStringList list;
    XmlDocument broken;
    broken.loadFromData("<a><b></a>");
    list << broken.errorString();
    broken.loadFromData("<!-- nothing -->");
    list << broken.errorString();
    list << Reasons::cannotOpen(QStringLiteral("/x/y.xml"), QStringLiteral("No such file or directory"));
    list << Reasons::cannotWrite(QStringLiteral("/x/y.xml"), QStringLiteral("Permission denied"));
    list << Reasons::system(QStringLiteral("No space left on device"));
    list << Strings::ProjectNoFileName;
    list << TDownloadTexts::Fill(downloadTexts().FailConnection, QStringLiteral("127.0.0.1"));
    list << Strings::formatText(Strings::StatAds, {QStringLiteral("0")});
    return list;
}

// A window of the walk: how to make a new one, already shown.
struct WalkedWindow
{
    QString Label;
    std::function<QWidget *()> Open;
};

// A window of a tool plug-in: the entry of Tools > Explorers that opens it,
// and the new window it opens.
QWidget *openExplorer(TfoMain &main, int entry)
{
    QMenu *menu = main.PluginMenus()->Menu(TPluginMenus::mkExplorers);
    QList<QAction *> items;
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            items << item;
    if (entry >= items.size())
        return nullptr;
    const QWidgetList before = QApplication::topLevelWidgets();
    items.at(entry)->trigger();
    QCoreApplication::processEvents();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (!before.contains(window) && window->isVisible() && !qobject_cast<QMenu *>(window))
            return window;
    return nullptr;
}

} // namespace

class TestLanguageMenu : public QObject
{
    Q_OBJECT

private slots:
    void menuListsLanguageFilesOnly()
    {
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage},
                         {QStringLiteral("English_tips.xml"), "<Tips/>"},
                         {QStringLiteral("Icons.xml"), "<Icons/>"},
                         {QStringLiteral("a_b.xml"), "<Translation/>"},
                         {QStringLiteral("notes.txt"), "not a language"}});
        const QList<QAction *> items = rig.languages()->actions();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first()->text(), QStringLiteral("German"));
        // The file's real name, so that it is found again on a
        // case-sensitive file system.
        QCOMPARE(items.first()->data().toString(), QStringLiteral("german"));
    }

    void choosingALanguageAppliesAndStoresIt()
    {
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage}});
        QCOMPARE(rig.fileTitle(), QStringLiteral("&File"));
        rig.languages()->actions().first()->trigger();

        QCOMPARE(rig.language(), QStringLiteral("german"));
        QCOMPARE(rig.window->LanguageMenu()->Translator().FileName(), rig.scope.Folder.filePath(QStringLiteral("Languages/german.xml")));
        QCOMPARE(rig.storedLanguage(), QStringLiteral("german"));
        // The main window, the navigation bar's groups and the program's
        // messages.
        QCOMPARE(rig.fileTitle(), QStringLiteral("&Datei"));
        QCOMPARE(rig.window->OutlookBar()->Buttons(TfoMain::grpHelp)->Caption(), QStringLiteral("Hilfe"));
        QCOMPARE(Strings::DownAdded, QStringLiteral("Download hinzugefügt"));
    }

    void refusedLanguagesChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "Klingon";
        QTest::newRow("outside the folder") << "../x";
        QTest::newRow("empty") << "";
        QTest::newRow("broken file") << "Broken";
    }
    void refusedLanguagesChangeNothing()
    {
        QFETCH(QString, name);
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage},
                         {QStringLiteral("Broken.xml"), "<Translation><foMain><mnuFile Caption=\"Kaputt\">"}},
                        QStringLiteral("<Language>German</Language>"));
        // x.xml next to Languages/ is what "../x" would reach.
        QVERIFY(writeFile(rig.scope.Folder.filePath(QStringLiteral("x.xml")),
                          "<Translation><foMain><mnuFile Caption=\"Evil\"/></foMain></Translation>"));
        const QString title = rig.fileTitle();
        QVERIFY(!rig.window->SetLanguage(name));
        QCOMPARE(rig.language(), QStringLiteral("German"));
        QCOMPARE(rig.fileTitle(), title);
    }

    // A language file that does not read, chosen from the menu, says so in
    // a message; the program stays in its language.
    void brokenLanguageChosenFromTheMenuSaysSo()
    {
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage},
                         {QStringLiteral("Garbage.xml"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0garbage", 18)}});
        QAction *garbage = nullptr;
        for (QAction *item : rig.languages()->actions()) {
            if (item->text() == QLatin1String("Garbage"))
                garbage = item;
        }
        QVERIFY(garbage);
        garbage->trigger();
        QCOMPARE(rig.scope.Windows->Messages.size(), 1);
        QVERIFY(rig.scope.Windows->Messages.first().startsWith(QStringLiteral("The language Garbage could not be read")));
        QVERIFY(rig.scope.Windows->Messages.first().contains(QStringLiteral("Garbage.xml")));
        QCOMPARE(rig.language(), QStringLiteral("English"));
        QCOMPARE(rig.fileTitle(), QStringLiteral("&File"));
    }

    void flagsAreShownWhenTheyAreSmallAndWhole()
    {
        const QByteArray icons = "<Icons><German>" + flagHex() + "</German><Huge>" + hugeFlagHex()
                                 + "</Huge><Broken>00zz11</Broken><Long>" + QByteArray(70000, 'a')
                                 + "</Long><French>" + flagHex() + "</French></Icons>";
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage},
                         {QStringLiteral("Huge.xml"), "<Translation/>"},
                         {QStringLiteral("Broken.xml"), "<Translation/>"},
                         {QStringLiteral("Icons.xml"), icons}});
        // Skipped flags take no place: the names stay beside their images.
        QCOMPARE(rig.window->LanguageMenu()->FlagNames(), QStringList({"german", "french"}));
        auto *flags = rig.window->findChild<TImageList *>(QStringLiteral("FlagImages"));
        QCOMPARE(flags->Count(), 2);
        const QImage flag = flags->Image(0);
        QCOMPARE(qAlpha(flag.pixel(0, 0)), 0);
        QCOMPARE(flag.pixel(8, 8), qRgb(0, 0, 255));
        QMap<QString, bool> hasIcon;
        for (QAction *item : rig.languages()->actions())
            hasIcon.insert(item->text(), !item->icon().isNull());
        QCOMPARE(hasIcon, (QMap<QString, bool>{{"German", true}, {"Huge", false}, {"Broken", false}}));
    }

    void openAndLaterWindowsFollowTheLanguage()
    {
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage}});
        auto *before = new TfoProbe;
        before->setAttribute(Qt::WA_DeleteOnClose);
        before->show();
        QCOMPARE(before->button(), QStringLiteral("&Go"));

        QVERIFY(rig.window->SetLanguage(QStringLiteral("german")));
        QCOMPARE(before->windowTitle(), QStringLiteral("Probe auf Deutsch"));
        QCOMPARE(before->button(), QStringLiteral("&Los"));
        QCOMPARE(before->hint(), QStringLiteral("Startet die Probe"));
        QCOMPARE(before->combo->itemText(1), QStringLiteral("Zwei"));
        QCOMPARE(before->tree->headerItem()->text(1), QStringLiteral("Größe"));

        // A window opened afterwards comes up in the language.
        TfoProbe after;
        after.show();
        QCOMPARE(after.windowTitle(), QStringLiteral("Probe auf Deutsch"));
        QCOMPARE(after.combo->itemText(0), QStringLiteral("Eins"));
        before->close();
    }

    void theShownHistoryViewRefills()
    {
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage}},
                        QStringLiteral("<SelectedPage>HistoryWeek</SelectedPage>"));
        QSignalSpy views(rig.window.get(), &TfoMain::historyViewSelected);
        // Choosing the shown view again does not refill it...
        rig.window->Action(TActionId::actHistoryWeek)->trigger();
        QCOMPARE(views.count(), 0);
        // ...a change of language does, and the header takes the new caption.
        QVERIFY(rig.window->SetLanguage(QStringLiteral("german")));
        QCOMPARE(views.count(), 1);
        QCOMPARE(views.first().first().toInt(), 1);
        QCOMPARE(rig.window->Pages()->currentWidget()->objectName(), QStringLiteral("HistorySheet"));
        QVERIFY(rig.window->findChild<QLabel *>(QStringLiteral("SectionLabel"))->text().contains(QLatin1String("Woche")));
    }

    void pagesWithoutAViewStayShown()
    {
        LanguageRig rig({{QStringLiteral("german.xml"), GermanLanguage}},
                        QStringLiteral("<SelectedPage>HttpDownloads</SelectedPage>"));
        rig.window->Action(TActionId::actNews)->trigger();
        QVERIFY(rig.window->SetLanguage(QStringLiteral("german")));
        QCOMPARE(rig.window->Pages()->currentWidget()->objectName(), QStringLiteral("NewsSheet"));
    }

    void programLanguageFilesFitTheMainWindow()
    {
        LanguageRig rig({{QStringLiteral("English.xml"), readFile(programLanguage(QStringLiteral("English.xml")))},
                         {QStringLiteral("French.xml"), readFile(programLanguage(QStringLiteral("French.xml")))}});
        const QMap<QString, QString> english = captions(*rig.window);

        QVERIFY(rig.window->SetLanguage(QStringLiteral("French")));
        QCOMPARE(rig.fileTitle(), QStringLiteral("&Fichier"));
        QCOMPARE(rig.window->Action(TActionId::actShowStats)->text(), QStringLiteral("S&tatistiques..."));
        // The file boxes' kinds of file follow, their patterns unchanged.
        QCOMPARE(TListExchange::ImportFilters().at(2), QStringLiteral("Fichier GetRight (*.grx)"));
        // Each French menu keeps one accelerator per letter.
        for (QMenu *menu : rig.window->findChildren<QMenu *>()) {
            QMap<QChar, QString> keys;
            for (QAction *action : menu->actions()) {
                const QString text = action->text();
                const qsizetype amp = text.indexOf(QLatin1Char('&'));
                if (action->isSeparator() || amp < 0 || amp + 1 >= text.size())
                    continue;
                const QChar key = text.at(amp + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(menu->objectName() + QLatin1String(": ") + keys.value(key)
                                                          + QLatin1String(" / ") + text));
                keys.insert(key, text);
            }
        }

        // English again gives back every caption the window started with.
        QVERIFY(rig.window->SetLanguage(QStringLiteral("English")));
        QCOMPARE(captions(*rig.window), english);
        QCOMPARE(TListExchange::ImportFilters().at(2), QStringLiteral("GetRight File (*.grx)"));
    }

    void storedLanguageAppliesAtStart()
    {
        LanguageRig rig({{QStringLiteral("French.xml"), readFile(programLanguage(QStringLiteral("French.xml")))}},
                        QStringLiteral("<Language>French</Language>"));
        QCOMPARE(rig.fileTitle(), QStringLiteral("&Fichier"));
        QCOMPARE(rig.window->OutlookBar()->Buttons(TfoMain::grpMain)->Caption(), QStringLiteral("Principal"));
    }

    // The program's own flags: one for each language it ships, shown in
    // the menu, their frame's corner see-through.
    void shippedLanguagesHaveTheirFlags()
    {
        LanguageRig rig({{QStringLiteral("English.xml"), readFile(programLanguage(QStringLiteral("English.xml")))},
                         {QStringLiteral("French.xml"), readFile(programLanguage(QStringLiteral("French.xml")))},
                         {QStringLiteral("Icons.xml"), readFile(programLanguage(QStringLiteral("Icons.xml")))}});
        QCOMPARE(rig.window->LanguageMenu()->FlagNames(), QStringList({"english", "french"}));
        const QList<QAction *> items = rig.languages()->actions();
        QCOMPARE(items.size(), 2);
        for (QAction *item : items)
            QVERIFY2(!item->icon().isNull(), qPrintable(item->text()));
        auto *flags = rig.window->findChild<TImageList *>(QStringLiteral("FlagImages"));
        for (int i = 0; i < flags->Count(); ++i) {
            const QImage flag = flags->Image(i);
            QCOMPARE(flag.size(), QSize(16, 16));
            QCOMPARE(qAlpha(flag.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(flag.pixel(8, 8)), 255);
        }
    }

    // Every text a language file sets in English, French sets too, and the
    // other way round: a key only French had would stay French after a
    // change back to English.
    void languageFilesHoldTheSameKeys_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("program") << "";
        QTest::newRow("news explorer") << "_nntpex";
        QTest::newRow("FTP explorer") << "_ftpex";
        QTest::newRow("web explorer") << "_httpex";
    }
    void languageFilesHoldTheSameKeys()
    {
        QFETCH(QString, suffix);
        const QStringList english = languageKeys(programLanguage(QStringLiteral("English") + suffix + QStringLiteral(".xml")));
        const QStringList french = languageKeys(programLanguage(QStringLiteral("French") + suffix + QStringLiteral(".xml")));
        QVERIFY(!english.isEmpty());
        QStringList missing;
        for (const QString &key : english) {
            if (!french.contains(key))
                missing.append(QStringLiteral("not in French: ") + key);
        }
        for (const QString &key : french) {
            if (!english.contains(key))
                missing.append(QStringLiteral("not in English: ") + key);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
    // Every window of the program and of the explorers, each page of it in
    // turn: in French no text stays English (beyond names and words the two
    // languages share); windows open while the language changes take it at
    // once, and English brings their texts back. SIVANO_SHOTS names a folder
    // for a picture of every page in both languages.
    void everyWindowInFrench()
    {
        QMap<QString, QByteArray> files;
        for (const char *language : {"English", "French"})
            for (const char *suffix : {"", "_ftpex", "_nntpex", "_httpex", "_tips"}) {
                const QString name = QLatin1String(language) + QLatin1String(suffix) + QLatin1String(".xml");
                files.insert(name, readFile(programLanguage(name)));
            }
        files.insert(QStringLiteral("Icons.xml"), readFile(programLanguage(QStringLiteral("Icons.xml"))));
        LanguageRig rig(files, QStringLiteral("<Language>English</Language>"),
                        {QStringLiteral("FileRover.so"), QStringLiteral("NewsRover.so"), QStringLiteral("WebRover.so")});
        rig.window->show();
        // The program's messages in English, whatever earlier tests chose.
        QVERIFY(rig.window->SetLanguage(QStringLiteral("English")));
        const QString shots = qEnvironmentVariable("SIVANO_SHOTS");
        if (!shots.isEmpty())
            QDir().mkpath(shots);

        // Projects of each kind for the properties window.
        auto project = [](TSProject *made, int kind) {
            if (kind == 0)
                made->StartPoints->AddWeb()->Address = QStringLiteral("http://example.com/");
            else if (kind == 1)
                made->StartPoints->AddFtp()->Address = QStringLiteral("ftp://example.com/pub/");
            else
                made->StartPoints->AddNntp()->Address = QStringLiteral("news://news.example.com/alt.test");
            return made;
        };
        TSProject *web = project(Sucker->Projects->AddWeb(), 0);
        TSProject *ftp = project(Sucker->Projects->AddFtp(), 1);
        TSProject *news = project(Sucker->Projects->AddNntp(), 2);
        auto properties = [](TSProject *of) {
            return [of]() -> QWidget * {
                auto *window = new TfoProjectProperties;
                window->SetProject(of);
                return window;
            };
        };
        TfoMain &main = *rig.window;
        const QList<WalkedWindow> windows = {
            {QStringLiteral("AddAgain"), [] { return new TfoAddAgain; }},
            {QStringLiteral("AddDownload"), [] { return new TfoAddDownload; }},
            {QStringLiteral("AddFilter"), [] { return new TfoAddFilter; }},
            {QStringLiteral("AddPopup"), [] { return new TfoAddPopup; }},
            {QStringLiteral("AddSpam"), [] { return new TfoAddSpam; }},
            {QStringLiteral("AddUrls"), [] { return new TfoAddUrls; }},
            {QStringLiteral("ChooseExtensions"), [] { return new TfoChooseExtensions({QStringLiteral("zip"), QStringLiteral("png")}); }},
            {QStringLiteral("Categories"), [] { return new TfoCategories; }},
            {QStringLiteral("Hint"), [] { return new TfoHint; }},
            {QStringLiteral("NewJob"), [] { return new TfoNewJob(nullptr, QStringLiteral("http://example.com/start.html")); }},
            {QStringLiteral("ProjectOpen"), [] { return new TfoProjectOpen; }},
            {QStringLiteral("MaxDownloads"), [] { return new TfoMaxDownloads; }},
            {QStringLiteral("PropertiesWeb"), properties(web)},
            {QStringLiteral("PropertiesFtp"), properties(ftp)},
            {QStringLiteral("PropertiesNews"), properties(news)},
            {QStringLiteral("FtpTerminate"), [] { return new TfoFtpTerminate; }},
            {QStringLiteral("NntpTerminate"), [] { return new TfoNntpTerminate; }},
            {QStringLiteral("ProjectTerminate"), [] { return new TfoProjectTerminate; }},
            {QStringLiteral("Resume"), [] { return new TfoResume; }},
            {QStringLiteral("Scheduler"), [] { return new TfoScheduler; }},
            {QStringLiteral("Stats"), [] { return new TfoStats; }},
            {QStringLiteral("Tips"), [] { return new TfoTips; }},
            {QStringLiteral("Options"), [] { return new TfoOptions; }},
            {QStringLiteral("Progress"), [] { return new TfoProgress; }},
            {QStringLiteral("DownloadProperties"), [] { return downloadProperties(); }},
            {QStringLiteral("Explorer1"), [&main] { return openExplorer(main, 0); }},
            {QStringLiteral("Explorer2"), [&main] { return openExplorer(main, 1); }},
            {QStringLiteral("Explorer3"), [&main] { return openExplorer(main, 2); }},
        };

        // In English, kept open.
        KeyClashes clashesEnglish;
        KeyClashes clashesFrench;
        QList<QPointer<QWidget>> open;
        QList<ShownTexts> english;
        for (const WalkedWindow &walked : windows) {
            QWidget *window = walked.Open();
            QVERIFY2(window, qPrintable(walked.Label));
            window->show();
            open << window;
            // English pictures too, named "en-...", beside the French ones.
            english << walkWindow(window, shots, QStringLiteral("en-") + walked.Label, &clashesEnglish);
        }
        // The explorers' dialogs, translated as they open.
        const QStringList dialogs = {QStringLiteral("actConnect"), QStringLiteral("actFavoritesAdd"),
                                     QStringLiteral("actFavoritesOrg"), QStringLiteral("actGetGroup")};
        auto walkDialogs = [&](QWidget *explorer, const QString &label, const QString &folder, KeyClashes *clashes) {
            QMap<QString, ShownTexts> walked;
            // Adding a favourite needs an address to add.
            if (auto *address = explorer->findChild<QComboBox *>(QStringLiteral("PathBox")))
                address->setEditText(QStringLiteral("ftp://example.com/pub/"));
            for (const QString &action : dialogs) {
                const ShownTexts texts = walkDialog(explorer, action, folder, label + QLatin1Char('-') + action, clashes);
                if (!texts.isEmpty())
                    walked.insert(label + QLatin1Char('-') + action, texts);
            }
            return walked;
        };
        QMap<QString, ShownTexts> dialogsEnglish;
        for (int i = 0; i < windows.size(); ++i)
            if (windows.at(i).Label.startsWith(QLatin1String("Explorer")))
                dialogsEnglish.insert(walkDialogs(open.at(i), windows.at(i).Label, QString(), &clashesEnglish));
        const ShownTexts mainEnglish = walkWindow(&main, QString(), QString(), &clashesEnglish);

        // French: the open windows change; new ones open in French.
        const QStringList reasonsEnglish = reasons();
        QStringList cut;
        QVERIFY(downloadTexts().SetLanguage(QStringLiteral("French")));
        QVERIFY(main.SetLanguage(QStringLiteral("French")));
        QList<ShownTexts> live;
        QList<ShownTexts> french;
        QMap<QString, ShownTexts> dialogsFrench;
        for (int i = 0; i < windows.size(); ++i) {
            QVERIFY2(open.at(i), qPrintable(windows.at(i).Label));
            live << walkWindow(open.at(i));
            QPointer<QWidget> fresh = windows.at(i).Open();
            QVERIFY2(fresh, qPrintable(windows.at(i).Label));
            fresh->show();
            const QString label = windows.at(i).Label.startsWith(QLatin1String("Explorer")) ? fresh->objectName()
                                                                                              : windows.at(i).Label;
            cutTexts = &cut;
            french << walkWindow(fresh, shots, label, &clashesFrench);
            if (windows.at(i).Label.startsWith(QLatin1String("Explorer")))
                dialogsFrench.insert(walkDialogs(fresh, windows.at(i).Label, shots, &clashesFrench));
            cutTexts = nullptr;
            delete fresh.data();
        }
        // The reasons the program gives inside its messages.
        const QStringList reasonsFrench = reasons();
        const ShownTexts mainFrench = walkWindow(&main, shots, QStringLiteral("Main"), &clashesFrench);
        if (!shots.isEmpty()) {
            // The language menu as it opens, with its flags.
            QMenu *languages = main.Menu(QStringLiteral("mnuLanguage"));
            languages->popup(main.mapToGlobal(QPoint(0, 0)));
            QCoreApplication::processEvents();
            languages->grab().save(QDir(shots).filePath(QStringLiteral("Main-mnuLanguage.png")));
            languages->hide();
        }

        // English again.
        QVERIFY(downloadTexts().SetLanguage(QStringLiteral("English")));
        QVERIFY(main.SetLanguage(QStringLiteral("English")));
        QList<ShownTexts> back;
        for (const QPointer<QWidget> &window : std::as_const(open))
            back << walkWindow(window);
        const ShownTexts mainBack = walkWindow(&main);

        // Captions say what the program does here, not on another system.
        // The user-agent names are what is sent to servers, as they stand;
        // the browser hook names the browser family it registers for, which
        // has no counterpart here to name instead.
        static const QRegularExpression otherSystem(QStringLiteral("Internet Explorer|with Windows|Explorer only"));
        static const QRegularExpression namedOnPurpose(QStringLiteral("/UserAgent:item|/MonitorExplorer:"));
        QStringList otherSystems;
        auto lookForOtherSystems = [&](const QString &label, const ShownTexts &texts) {
            for (auto it = texts.begin(); it != texts.end(); ++it)
                if (!it.key().contains(namedOnPurpose) && it.value().contains(otherSystem))
                    otherSystems << label + QLatin1Char(' ') + it.key() + QLatin1String(": ") + it.value();
        };
        for (int i = 0; i < windows.size(); ++i)
            lookForOtherSystems(windows.at(i).Label, english.at(i));
        lookForOtherSystems(QStringLiteral("Main"), mainEnglish);

        QStringList untranslated;
        QStringList stayed;
        QStringList notBack;
        // An access key French gives to two controls of one page, where the
        // English captions keep them apart.
        QStringList newClashes;
        for (auto it = clashesFrench.begin(); it != clashesFrench.end(); ++it)
            for (const QStringList &names : std::as_const(it.value())) {
                const QList<QStringList> english = clashesEnglish.value(it.key());
                const bool inEnglish = std::any_of(english.begin(), english.end(), [&](const QStringList &clash) {
                    return std::all_of(names.begin(), names.end(), [&](const QString &name) { return clash.contains(name); });
                });
                if (!inEnglish)
                    newClashes << it.key() + QLatin1String(": ") + names.join(QLatin1String(", "));
            }
        newClashes.removeDuplicates();
        auto compare = [&](const QString &label, const ShownTexts &en, const ShownTexts &fr, const ShownTexts &switched,
                           const ShownTexts &restored) {
            for (auto it = fr.begin(); it != fr.end(); ++it) {
                const QString key = label + QLatin1Char(' ') + it.key() + QLatin1String(": ");
                if (!en.contains(it.key()))
                    continue;
                if (en.value(it.key()) == it.value()) {
                    if (!sameInFrench(it.value()))
                        untranslated << key + it.value();
                    continue;
                }
                if (switched.value(it.key()) != it.value())
                    stayed << key + switched.value(it.key()) + QLatin1String(" (new window: ") + it.value() + QLatin1Char(')');
                if (restored.value(it.key()) != en.value(it.key()))
                    notBack << key + restored.value(it.key()) + QLatin1String(" (was: ") + en.value(it.key()) + QLatin1Char(')');
            }
        };
        for (int i = 0; i < windows.size(); ++i)
            compare(windows.at(i).Label, english.at(i), french.at(i), live.at(i), back.at(i));
        for (int i = 0; i < reasonsFrench.size(); ++i)
            if (reasonsFrench.at(i) == reasonsEnglish.at(i) && !sameInFrench(reasonsFrench.at(i)))
                untranslated << QStringLiteral("reason: ") + reasonsFrench.at(i);
        compare(QStringLiteral("Main"), mainEnglish, mainFrench, mainFrench, mainBack);
        // A dialog lives while it is used: what it shows in French is all.
        QVERIFY2(dialogsEnglish.size() >= 2, qPrintable(dialogsEnglish.keys().join(QLatin1Char(' '))));
        QCOMPARE(dialogsFrench.keys(), dialogsEnglish.keys());
        for (auto it = dialogsFrench.begin(); it != dialogsFrench.end(); ++it)
            compare(it.key(), dialogsEnglish.value(it.key()), it.value(), it.value(), dialogsEnglish.value(it.key()));
        for (const QPointer<QWidget> &window : std::as_const(open))
            delete window.data();

        // A failure message is cut short: each finding on a line of its own.
        const QList<std::pair<const char *, QStringList *>> findings = {
            {"left in English", &untranslated}, {"not changed at once", &stayed}, {"not English again", &notBack},
            {"names another system", &otherSystems}, {"one access key for", &newClashes}, {"cut or framed", &cut}};
        for (const auto &[what, lines] : findings)
            for (const QString &line : std::as_const(*lines))
                qWarning("%s: %s", what, qPrintable(line));
        QVERIFY2(untranslated.isEmpty(), qPrintable(QString::number(untranslated.size()) + QLatin1String(" texts left in English")));
        QVERIFY2(stayed.isEmpty(), qPrintable(QString::number(stayed.size()) + QLatin1String(" texts not changed at once")));
        QVERIFY2(notBack.isEmpty(), qPrintable(QString::number(notBack.size()) + QLatin1String(" texts not English again")));
        QVERIFY2(newClashes.isEmpty(), qPrintable(QString::number(newClashes.size()) + QLatin1String(" access keys shared in French")));
        QVERIFY2(otherSystems.isEmpty(), qPrintable(otherSystems.join(QLatin1Char('\n'))));
        QVERIFY2(cut.isEmpty(), qPrintable(QString::number(cut.size()) + QLatin1String(" texts cut short or dialogs with minimise buttons")));
    }
};

// On an Xvfb of its own when there is one, so that the windows are drawn
// by X as the user sees them; offscreen otherwise.
int main(int argc, char **argv)
{
    XvfbServer server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestLanguageMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languagemenu.moc"
