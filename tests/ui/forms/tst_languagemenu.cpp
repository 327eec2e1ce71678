#include "common/controllerscope.h"
#include "common/testfiles.h"
#include "base/xmldocument.h"
#include "contract/zrtranslator.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/outlookbar.h"
#include "ui/forms/languagemenu.h"
#include "ui/forms/main.h"
#include "ui/forms/sform.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    explicit LanguageRig(const QMap<QString, QByteArray> &languages, const QString &elements = QString())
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
        for (const QString &file : {QStringLiteral("English.xml"), QStringLiteral("French.xml")}) {
            XmlDocument doc;
            QVERIFY(doc.loadFromFile(programLanguage(file)));
            const XmlElement *element = doc.root()->child(QStringLiteral("foMain"));
            QVERIFY2(element, qPrintable(file));
            for (const XmlElement *item : element->children())
                QVERIFY2(english.contains(item->name()), qPrintable(file + QLatin1Char(' ') + item->name()));
        }

        QVERIFY(rig.window->SetLanguage(QStringLiteral("French")));
        QCOMPARE(rig.fileTitle(), QStringLiteral("&Fichier"));
        QCOMPARE(rig.window->Action(TActionId::actShowStats)->text(), QStringLiteral("S&tatistiques..."));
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
    }

    void storedLanguageAppliesAtStart()
    {
        LanguageRig rig({{QStringLiteral("French.xml"), readFile(programLanguage(QStringLiteral("French.xml")))}},
                        QStringLiteral("<Language>French</Language>"));
        QCOMPARE(rig.fileTitle(), QStringLiteral("&Fichier"));
        QCOMPARE(rig.window->OutlookBar()->Buttons(TfoMain::grpMain)->Caption(), QStringLiteral("Principal"));
    }
};

QTEST_MAIN(TestLanguageMenu)
#include "tst_languagemenu.moc"
