/*
 * Checks that ZrTranslator applies a language file to a Qt window. Each test loads French.xml,
 * written once into a temporary folder, and builds a fresh SampleWindow. It then calls Translate
 * on the window and reads texts back through shown(). The file's attributes feed several places:
 * window titles, action tips and status tips, menu and group titles, tab texts and tooltips, item
 * lists, tree columns and editor contents. Other tests check what stays unchanged: unmatched
 * windows, missing components, a failed load, and a translator that has loaded nothing.
 * SectionText and RegisterStrings read the file's free-standing strings.
 */
#include "common/testfiles.h"
#include "contract/zrtranslator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <memory>

namespace {

// A small language file: the window "foSample" and its components, one
// element for a component the window lacks, and one for another window.
const char *const SampleLanguage = R"(<?xml version="1.0" encoding="UTF-8"?>
<Translation>
  <Strings><Done>Fait</Done></Strings>
  <foSample Caption="Exemple" Hint="La fenêtre">
    <actGo Caption="&amp;Aller" Hint="Aller à l'adresse"/>
    <actStop Hint="|Arrête le transfert"/>
    <actOpen Hint="Ouvrir|Ouvre le fichier choisi"/>
    <mnuFile Caption="&amp;Fichier"/>
    <btnOk Caption="D'accord"/>
    <lblName Caption="Nom :"/>
    <grpWhat Caption="Quoi"/>
    <tabFirst Caption="Premier" Hint="Le premier onglet"/>
    <Tools Caption="Outils"/>
    <cbKind Items="Un,Deux,&quot;Trois et quatre&quot;"/>
    <lbList Items="Rouge,Vert,Bleu"/>
    <tvFiles Columns="Nom,Taille,Superflu"/>
    <tvPages Items="Général,Réseau,Serveurs,Superflu"/>
    <edNote Text="Une note"/>
    <meMemo Text="Deux&#10;lignes"/>
    <lblMissing Caption="Absent"/>
  </foSample>
  <foOther Caption="Autre"/>
</Translation>
)";

// A window of each component kind the translator knows.
struct SampleWindow
{
    // Every component gets the object name its element uses in SampleLanguage, so each row of the
    // data table can be traced from element to widget.
    SampleWindow()
    {
        // The "_2" suffix still matches the file's "foSample" element, as the "window caption" row
        // expecting "Exemple" shows.
        window.setObjectName(QStringLiteral("foSample_2"));
        window.setWindowTitle(QStringLiteral("Sample"));
        auto *go = new QAction(QStringLiteral("&Go"), &window);
        go->setObjectName(QStringLiteral("actGo"));
        // Both actions start with the same caption "&Stop" and tooltip "Stop now", so the rows for
        // actStop and actOpen show how each form of the Hint attribute changes them.
        for (const char *name : {"actStop", "actOpen"}) {
            auto *action = new QAction(QStringLiteral("&Stop"), &window);
            action->setObjectName(QLatin1String(name));
            action->setToolTip(QStringLiteral("Stop now"));
        }
        QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
        file->setObjectName(QStringLiteral("mnuFile"));
        file->addAction(go);
        QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
        tools->setObjectName(QStringLiteral("Tools"));

        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        const auto add = [&](QWidget *widget, const char *name) {
            widget->setObjectName(QLatin1String(name));
            layout->addWidget(widget);
            return widget;
        };
        add(new QPushButton(QStringLiteral("OK")), "btnOk");
        add(new QLabel(QStringLiteral("Name:")), "lblName");
        add(new QGroupBox(QStringLiteral("What")), "grpWhat");
        // The tab widget's own name "tabs" has no element; the translated text belongs to the page
        // "tabFirst", and shown() reads it through this pointer.
        tabs = static_cast<QTabWidget *>(add(new QTabWidget, "tabs"));
        auto *first = new QWidget;
        first->setObjectName(QStringLiteral("tabFirst"));
        tabs->addTab(first, QStringLiteral("First"));
        combo = static_cast<QComboBox *>(add(new QComboBox, "cbKind"));
        // Item data and the current index are set so listsKeepTheirChoiceAndData can check that
        // translating the texts leaves them alone.
        combo->addItem(QStringLiteral("One"), 10);
        combo->addItem(QStringLiteral("Two"), 20);
        combo->setCurrentIndex(1);
        list = static_cast<QListWidget *>(add(new QListWidget, "lbList"));
        // Four entries against three texts in "lbList", so the last one, "Grey", keeps its own
        // text.
        list->addItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"), QStringLiteral("Grey")});
        tree = static_cast<QTreeWidget *>(add(new QTreeWidget, "tvFiles"));
        // Two columns against three texts in "tvFiles", so "Superflu" has nowhere to go.
        tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
        // Pages in pre-order are General, Network (a child of General), Servers; the four texts
        // "Général,Réseau,Serveurs,Superflu" map onto them in that order and the fourth is left
        // over.
        auto *pages = static_cast<QTreeWidget *>(add(new QTreeWidget, "tvPages"));
        auto *general = new QTreeWidgetItem(pages, {QStringLiteral("General")});
        new QTreeWidgetItem(general, {QStringLiteral("Network")});
        new QTreeWidgetItem(pages, {QStringLiteral("Servers")});
        add(new QLineEdit, "edNote");
        add(new QPlainTextEdit, "meMemo");
        window.setCentralWidget(central);

        // A dialog the window owns is a window of its own: its components
        // are not the window's, even when they share a name.
        owned = new QDialog(&window);
        owned->setObjectName(QStringLiteral("foOther"));
        auto *ownedButton = new QPushButton(QStringLiteral("OK"), owned);
        ownedButton->setObjectName(QStringLiteral("btnOk"));
    }

    // Looks up a component for shown(): "window" stands for the main window itself, any other name
    // is looked up with a recursive findChild under the window.
    QObject *component(const QString &name) const
    {
        if (name == QLatin1String("window"))
            return const_cast<QMainWindow *>(&window);
        return window.findChild<QObject *>(name);
    }

    QMainWindow window;
    QTabWidget *tabs;
    QComboBox *combo;
    QListWidget *list;
    QTreeWidget *tree;
    QDialog *owned;
};

// The text a test reads back, by where it shows.
QString shown(const SampleWindow &sample, const QString &name, const QString &where)
{
    // A name that matches nothing returns a marker text, so a wrong name fails the comparison
    // instead of crashing.
    QObject *object = sample.component(name);
    if (!object)
        return QStringLiteral("<no component>");
    // "items" joins entry texts with '|'. A tree entry with a parent also gets " in " plus the
    // parent's text, so "Réseau in Général" shows both the text and where it sits.
    if (where == QLatin1String("items")) {
        QStringList items;
        if (auto *combo = qobject_cast<QComboBox *>(object))
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
        if (auto *list = qobject_cast<QListWidget *>(object))
            for (int i = 0; i < list->count(); ++i)
                items << list->item(i)->text();
        if (auto *tree = qobject_cast<QTreeWidget *>(object))
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                items << (*it)->text(0) + QString((*it)->parent() ? QStringLiteral(" in ") + (*it)->parent()->text(0) : QString());
        return items.join(QLatin1Char('|'));
    }
    if (where == QLatin1String("columns")) {
        auto *tree = qobject_cast<QTreeWidget *>(object);
        QStringList columns;
        for (int i = 0; i < tree->columnCount(); ++i)
            columns << tree->headerItem()->text(i);
        return columns.join(QLatin1Char('|'));
    }
    // "tab" and "tabHint" are not properties of the page widget; they are read from the tab widget
    // at the page's index.
    if (where == QLatin1String("tab"))
        return sample.tabs->tabText(sample.tabs->indexOf(qobject_cast<QWidget *>(object)));
    if (where == QLatin1String("tabHint"))
        return sample.tabs->tabToolTip(sample.tabs->indexOf(qobject_cast<QWidget *>(object)));
    // Any other "where" is a Qt property name, such as "windowTitle", "toolTip", "statusTip",
    // "title", "text" or "plainText".
    return object->property(where.toLatin1().constData()).toString();
}

} // namespace

class TestZrTranslator : public QObject
{
    Q_OBJECT

private slots:
    // The language file is written once here; m_file is then shared read-only by every test below.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("French.xml"));
        QVERIFY(writeFile(m_file, SampleLanguage));
    }

    void attributesSetTheirComponentsTexts_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected");
        QTest::newRow("window caption") << "window" << "windowTitle" << "Exemple";
        QTest::newRow("window hint") << "window" << "toolTip" << "La fenêtre";
        QTest::newRow("action caption") << "actGo" << "text" << "&Aller";
        QTest::newRow("action hint") << "actGo" << "toolTip" << "Aller à l'adresse";
        // A hint without '|' serves as both tooltip and status tip.
        QTest::newRow("action status hint") << "actGo" << "statusTip" << "Aller à l'adresse";
        // "tip|status": the two apart; no tip gives the caption back to it.
        QTest::newRow("status hint alone") << "actStop" << "statusTip" << "Arrête le transfert";
        // With an empty tip part the action's own tooltip "Stop now" is gone; QAction then reports
        // its caption "&Stop" without the ampersand, giving "Stop".
        QTest::newRow("no tip of its own") << "actStop" << "toolTip" << "Stop";
        QTest::newRow("tip apart") << "actOpen" << "toolTip" << "Ouvrir";
        QTest::newRow("status apart") << "actOpen" << "statusTip" << "Ouvre le fichier choisi";
        QTest::newRow("menu title") << "mnuFile" << "title" << "&Fichier";
        QTest::newRow("button") << "btnOk" << "text" << "D'accord";
        QTest::newRow("label") << "lblName" << "text" << "Nom :";
        QTest::newRow("group box") << "grpWhat" << "title" << "Quoi";
        QTest::newRow("tab page") << "tabFirst" << "tab" << "Premier";
        QTest::newRow("tab hint") << "tabFirst" << "tabHint" << "Le premier onglet";
        QTest::newRow("tool bar") << "Tools" << "windowTitle" << "Outils";
        // More texts than entries: the list grows, quoted entries hold blanks.
        QTest::newRow("combo items") << "cbKind" << "items" << "Un|Deux|Trois et quatre";
        // Fewer texts than entries: the rest keep theirs.
        QTest::newRow("list items") << "lbList" << "items" << "Rouge|Vert|Bleu|Grey";
        // A tree's entries, parents first; extra texts add nothing.
        QTest::newRow("tree items") << "tvPages" << "items" << "Général|Réseau in Général|Serveurs";
        // Texts past the last column are dropped.
        QTest::newRow("tree columns") << "tvFiles" << "columns" << "Nom|Taille";
        // &#10; in the attribute becomes a real line break, so the memo holds two lines.
        QTest::newRow("line edit") << "edNote" << "text" << "Une note";
        QTest::newRow("memo") << "meMemo" << "plainText" << "Deux\nlignes";
    }
    // Each row builds its own translator and window, so no row's translation leaks into another.
    void attributesSetTheirComponentsTexts()
    {
        QFETCH(QString, component);
        QFETCH(QString, where);
        QFETCH(QString, expected);
        ZrTranslator translator;
        QVERIFY(translator.LoadFromFile(m_file));
        SampleWindow sample;
        translator.Translate(&sample.window);
        QCOMPARE(shown(sample, component, where), expected);
    }

    // cbKind grows from two entries to three, yet the chosen entry stays at index 1 and keeps its
    // data 20.
    void listsKeepTheirChoiceAndData()
    {
        ZrTranslator translator;
        QVERIFY(translator.LoadFromFile(m_file));
        SampleWindow sample;
        translator.Translate(&sample.window);
        QCOMPARE(sample.combo->currentIndex(), 1);
        QCOMPARE(sample.combo->itemData(1).toInt(), 20);
    }

    void otherWindowsAndMissingComponentsAreLeftAlone()
    {
        ZrTranslator translator;
        QVERIFY(translator.LoadFromFile(m_file));
        SampleWindow sample;
        translator.Translate(&sample.window);
        // "lblMissing" names nothing of the window: skipped.
        QVERIFY(!sample.window.findChild<QObject *>(QStringLiteral("lblMissing")));
        // The owned dialog's button is not the window's "btnOk".
        QCOMPARE(sample.owned->findChild<QPushButton *>(QStringLiteral("btnOk"))->text(), QStringLiteral("OK"));
        // The file does have "foOther" with Caption "Autre", but translating the main window does
        // not reach the dialog, so its unset title stays empty.
        QCOMPARE(sample.owned->windowTitle(), QString());

        // A window the file has no element for keeps its texts.
        QWidget stranger;
        // "foStranger" has no element in the file, so Translate has nothing to apply.
        stranger.setObjectName(QStringLiteral("foStranger"));
        stranger.setWindowTitle(QStringLiteral("Stranger"));
        translator.Translate(&stranger);
        QCOMPARE(stranger.windowTitle(), QStringLiteral("Stranger"));
        // Nameless windows have no element either.
        QWidget nameless;
        nameless.setWindowTitle(QStringLiteral("Nameless"));
        translator.Translate(&nameless);
        QCOMPARE(nameless.windowTitle(), QStringLiteral("Nameless"));
    }

    // A failed load must keep both the strings and the window texts from the last good load.
    void brokenOrMissingFileKeepsWhatWasLoaded()
    {
        ZrTranslator translator;
        QString done = QStringLiteral("Done");
        // The registered QString is written through its pointer on load: "Done" becomes "Fait",
        // the text of <Strings><Done>.
        translator.RegisterStrings(QStringLiteral("Done"), &done);
        QVERIFY(translator.LoadFromFile(m_file));
        QCOMPARE(done, QStringLiteral("Fait"));

        const QString broken = m_dir.filePath(QStringLiteral("Broken.xml"));
        // A truncated document, so parsing fails and the error text is filled in.
        QVERIFY(writeFile(broken, "<Translation><foSample Caption=\"Kaputt\">"));
        QString error;
        QVERIFY(!translator.LoadFromFile(broken, &error));
        QVERIFY(!error.isEmpty());
        // A missing file fails too; FileName still names the earlier good file afterwards.
        QVERIFY(!translator.LoadFromFile(m_dir.filePath(QStringLiteral("Absent.xml"))));
        QCOMPARE(translator.FileName(), m_file);
        SampleWindow sample;
        translator.Translate(&sample.window);
        QCOMPARE(sample.window.windowTitle(), QStringLiteral("Exemple"));

        // Before any file, windows are left as they are.
        ZrTranslator empty;
        // A translator that has loaded nothing changes no texts: "Sample" stays.
        SampleWindow untouched;
        empty.Translate(&untouched.window);
        QCOMPARE(untouched.window.windowTitle(), QStringLiteral("Sample"));
    }

    // SectionText reads <Section><Name>: the element's text, or failing that its Value attribute.
    // An empty element, an unknown name, a missing section and an unloaded translator all give an
    // empty string.
    void sectionTexts()
    {
        const QString file = m_dir.filePath(QStringLiteral("Plugins.xml"));
        QVERIFY(writeFile(file, "<Translation><Plugins><Tool>Outil</Tool><ToolHint Value=\"Un outil\"/>"
                                "<Empty/></Plugins></Translation>"));
        ZrTranslator translator;
        QCOMPARE(translator.SectionText(QStringLiteral("Plugins"), QStringLiteral("Tool")), QString());
        QVERIFY(translator.LoadFromFile(file));
        // "tool" finds <Tool>, so names are matched without regard to case.
        QCOMPARE(translator.SectionText(QStringLiteral("Plugins"), QStringLiteral("tool")), QStringLiteral("Outil"));
        QCOMPARE(translator.SectionText(QStringLiteral("Plugins"), QStringLiteral("ToolHint")), QStringLiteral("Un outil"));
        QCOMPARE(translator.SectionText(QStringLiteral("Plugins"), QStringLiteral("Empty")), QString());
        QCOMPARE(translator.SectionText(QStringLiteral("Plugins"), QStringLiteral("Other")), QString());
        QCOMPARE(translator.SectionText(QStringLiteral("Strings"), QStringLiteral("Tool")), QString());
    }

private:
    // Kept for the whole test object so French.xml lives until the last test.
    QTemporaryDir m_dir;
    QString m_file;
};

QTEST_MAIN(TestZrTranslator)
#include "tst_zrtranslator.moc"
