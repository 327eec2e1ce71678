/*
 * Tests XmlDocument, XmlElement and XmlWriter: round trips through saveToData and loadFromData,
 * case-insensitive lookups, parsing of boolean text, and how failed loads and saves behave. Saved
 * bytes are compared with what pugixml writes for the same tree, built by toPugi and serialised by
 * pugiBytes with the same declaration and indent options. Other tests cover cleaning of names that
 * are not valid XML, deep copying with parent links, private file permissions, a save callback
 * that writes one element's children itself through XmlWriter, and progress reports while loading.
 */
#include "base/xmldocument.h"
#include "base/xmlwriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pugixml.hpp>

#include <sstream>

#include <sys/stat.h>

namespace {

// The bytes pugixml itself writes for a tree of valid names: every saved
// file so far was written this way, and the writer must not change them.
void toPugi(const XmlElement &element, pugi::xml_node into)
{
    into.set_name(element.name().toUtf8().constData());
    for (const auto &a : element.attributes())
        into.append_attribute(a.first.toUtf8().constData()).set_value(a.second.toUtf8().constData());
    // Text goes in as a character-data node before any child elements, which fixes where mixed
    // text lands in the output.
    if (!element.value().isEmpty())
        into.append_child(pugi::node_pcdata).set_value(element.value().toUtf8().constData());
    for (int i = 0; i < element.childCount(); ++i)
        toPugi(*element.childAt(i), into.append_child(pugi::node_element));
}

// Builds the pugixml output for the same options that XmlDocument::saveToData receives.
QByteArray pugiBytes(const XmlElement &root, const XmlDocument::SaveOptions &options)
{
    pugi::xml_document doc;
    if (options.declaration) {
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version").set_value("1.0");
        decl.append_attribute("encoding").set_value("UTF-8");
    }
    toPugi(root, doc.append_child(pugi::node_element));
    std::ostringstream out;
    unsigned flags = options.indent ? pugi::format_indent : pugi::format_raw;
    // pugixml would otherwise add its own declaration, so the flag keeps the output without one
    // when none was asked for.
    if (!options.declaration)
        flags |= pugi::format_no_declaration;
    // Two spaces per level when indenting; format_raw writes no whitespace between elements.
    doc.save(out, "  ", flags, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

QString everyAsciiCharacter()
{
    QString text;
    // Starts at 1, leaving out NUL, so the result has 127 characters including every control
    // character.
    for (char16_t c = 1; c < 128; ++c)
        text += QChar(c);
    return text;
}

} // namespace

class TestXmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        XmlDocument doc(QStringLiteral("Options"));
        doc.root()->setAttribute(QStringLiteral("Version"), QStringLiteral("1.1"));
        // The text holds a non-ASCII letter and the XML special characters "&", "<" and ">", which
        // must be escaped on save and restored on load.
        doc.root()->setChildValue(QStringLiteral("DownloadDir"), QStringLiteral("/tmp/é & <x>"));
        doc.root()->setChildBool(QStringLiteral("UseLog"), true);
        XmlElement *item = doc.root()->addChild(QStringLiteral("Item"));
        item->setAttribute(QStringLiteral("Url"), QStringLiteral("http://a/?b=\"c\"&d"));
        item->setAttribute(QStringLiteral("A"), QStringLiteral("1"));

        XmlDocument back;
        QVERIFY(back.loadFromData(doc.saveToData()));
        QCOMPARE(back.root()->name(), QStringLiteral("Options"));
        // Child and attribute names are looked up ignoring case, so "downloaddir", "USELOG",
        // "item" and "url" all find the names written in mixed case.
        QCOMPARE(back.root()->childValue(QStringLiteral("downloaddir")), QStringLiteral("/tmp/é & <x>"));
        // true is stored as the text "-1".
        QCOMPARE(back.root()->child(QStringLiteral("USELOG"))->value(), QStringLiteral("-1"));
        QVERIFY(back.root()->childBool(QStringLiteral("UseLog")));
        const XmlElement *it = back.root()->child(QStringLiteral("item"));
        QVERIFY(it);
        QCOMPARE(it->attribute(QStringLiteral("url")), QStringLiteral("http://a/?b=\"c\"&d"));
        // Attributes keep their order of insertion, not alphabetical order, so "Url" stays before
        // "A".
        QCOMPARE(it->attributes().at(0).first, QStringLiteral("Url"));
        QCOMPARE(it->attributes().at(1).first, QStringLiteral("A"));
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("7") << "7" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("junk") << "yes" << false;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        XmlElement e(QStringLiteral("B"), text);
        // The fallback passed is always the opposite of the expected answer, so a result taken
        // from the fallback would fail. For "yes" the fallback is true yet false is expected, so
        // unknown text reads as false.
        QCOMPARE(e.boolValue(!expected), expected);
    }

    void brokenInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("hello world");
        QTest::newRow("unclosed") << QByteArray("<Options><A>1</A>");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01", 5);
        // 5000 levels of nesting are expected to be rejected even though the markup is well
        // formed.
        QTest::newRow("deep") << (QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000));
    }
    void brokenInput()
    {
        QFETCH(QByteArray, data);
        XmlDocument doc(QStringLiteral("Options"));
        doc.root()->addChild(QStringLiteral("Old"));
        QVERIFY(!doc.loadFromData(data));
        QVERIFY(!doc.errorString().isEmpty());
        // A failed load drops the old content, leaving an empty root that keeps the name the
        // document was created with.
        QCOMPARE(doc.root()->childCount(), 0);
        QCOMPARE(doc.root()->name(), QStringLiteral("Options"));
    }

    void latin1Declared()
    {
        // The é is one ISO-8859-1 byte, which must be decoded as the declaration says and not as
        // UTF-8.
        const QByteArray data("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><T>caf\xe9</T></R>");
        XmlDocument doc;
        QVERIFY(doc.loadFromData(data));
        QCOMPARE(doc.root()->childValue(QStringLiteral("T")), QString::fromUtf8("café"));
    }

    void fileSaveIsPrivate()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Options.xml"));
        XmlDocument doc(QStringLiteral("Options"));
        XmlDocument::SaveOptions options;
        options.privateFile = true;
        QVERIFY(doc.saveToFile(name, options));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
        // Only the permission bits are compared: owner read and write, nothing for group or
        // others.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        XmlDocument back;
        QVERIFY(back.loadFromFile(name));
        QVERIFY(!back.loadFromFile(dir.filePath(QStringLiteral("missing.xml"))));
        // The error message for a missing file is expected to name that file.
        QVERIFY(back.errorString().contains(QStringLiteral("missing.xml")));
    }

    // Control characters and names that are not XML names must not make the
    // saved file unreadable.
    void awkwardContentStaysLoadable()
    {
        XmlDocument doc(QStringLiteral("R"));
        // Control characters that XML 1.0 does not allow must still come back unchanged after
        // saving and loading.
        doc.root()->setChildValue(QStringLiteral("V"), QStringLiteral("a\x01" "b\x1f c"));
        doc.root()->addChild(QStringLiteral("a b"))->setAttribute(QStringLiteral("x y"), QStringLiteral("q"));
        doc.root()->addChild(QStringLiteral("1x"));
        doc.root()->addChild(QString());
        XmlDocument back;
        QVERIFY2(back.loadFromData(doc.saveToData()), qPrintable(back.errorString()));
        QCOMPARE(back.root()->childValue(QStringLiteral("V")), QStringLiteral("a\x01" "b\x1f c"));
        // childAt(0) is "V". Worked example: the space in "a b" and in the attribute "x y" is
        // replaced by "_", "1x" gets "_" in front because a name cannot start with a digit, and an
        // empty name is saved as "Item".
        QCOMPARE(back.root()->childAt(1)->name(), QStringLiteral("a_b"));
        QCOMPARE(back.root()->childAt(1)->attribute(QStringLiteral("x_y")), QStringLiteral("q"));
        QCOMPARE(back.root()->childAt(2)->name(), QStringLiteral("_1x"));
        QCOMPARE(back.root()->childAt(3)->name(), QStringLiteral("Item"));
    }

    void cloneAndAssign()
    {
        XmlElement a(QStringLiteral("A"), QStringLiteral("v"));
        a.addChild(QStringLiteral("B"))->addChild(QStringLiteral("C"), QStringLiteral("c"));
        XmlElement b;
        // assign makes a deep copy, so changing the source afterwards must not reach the copy.
        b.assign(a);
        a.child(QStringLiteral("B"))->child(QStringLiteral("C"))->setValue(QStringLiteral("changed"));
        QCOMPARE(b.child(QStringLiteral("b"))->child(QStringLiteral("c"))->value(), QStringLiteral("c"));
        // The copied children must point at their new parent and not at the source tree.
        QCOMPARE(b.child(QStringLiteral("b"))->parent(), &b);
    }

    // Tree shapes and texts whose saved bytes must stay what they were.
    void savedBytesUnchanged_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("nested") << 0;
        QTest::newRow("text and children") << 1;
        QTest::newRow("every ascii character") << 2;
        QTest::newRow("empty root") << 3;
        QTest::newRow("non-ascii and a NUL") << 4;
    }
    void savedBytesUnchanged()
    {
        QFETCH(int, shape);
        XmlDocument doc(QStringLiteral("Project"));
        XmlElement *root = doc.root();
        // The shape index picks which tree is built; each case covers one kind of content whose
        // bytes must match pugixml.
        switch (shape) {
        case 0: {
            root->setAttribute(QStringLiteral("Type"), QStringLiteral("Web"));
            root->setChildValue(QStringLiteral("Name"), QStringLiteral("a & b"));
            root->addChild(QStringLiteral("Empty"));
            XmlElement *history = root->addChild(QStringLiteral("History"));
            for (int i = 0; i < 3; ++i) {
                XmlElement *item = history->addChild(QStringLiteral("Item"));
                item->setAttribute(QStringLiteral("Url"), QStringLiteral("http://h/p%1.html?a=1&b=\"2\"").arg(i));
                item->setIntAttribute(QStringLiteral("Size"), i * 1000);
                item->addChild(QStringLiteral("Deep"))->addChild(QStringLiteral("Deeper"), QStringLiteral("x"));
            }
            root->addChild(QStringLiteral("Queue"));
            break;
        }
        case 1: {
            root->setValue(QStringLiteral("text"));
            root->addChild(QStringLiteral("A"))->addChild(QStringLiteral("B"));
            root->addChild(QStringLiteral("C"), QStringLiteral("c"));
            XmlElement *mixed = root->addChild(QStringLiteral("D"), QStringLiteral(" d "));
            mixed->addChild(QStringLiteral("E"));
            break;
        }
        // Every ASCII character appears once in an attribute and once in text, so each needs the
        // same escaping as pugixml.
        case 2:
            root->setAttribute(QStringLiteral("All"), everyAsciiCharacter());
            root->addChild(QStringLiteral("Text"), everyAsciiCharacter());
            break;
        case 3:
            break;
        case 4:
            // pugixml receives C strings, so its output stops each value at the NUL, and the
            // document's writer is held to the same bytes.
            root->setAttribute(QStringLiteral("A"), QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
            root->addChild(QStringLiteral("B"), QString(QChar(0)) + QStringLiteral("x"));
            root->addChild(QString::fromUtf8("Café"), QString::fromUtf8("ünï €"));
            break;
        }
        // Both the indented form with a declaration and the compact form without one are compared.
        for (const bool compact : {false, true}) {
            XmlDocument::SaveOptions options;
            options.declaration = !compact;
            options.indent = !compact;
            QCOMPARE(doc.saveToData(options), pugiBytes(*root, options));
        }
        XmlDocument back;
        // Whatever the shape, the default save must also load again.
        QVERIFY2(back.loadFromData(doc.saveToData()), qPrintable(back.errorString()));
    }

    // A stand-in element whose children are written one at a time gives the
    // same file as the whole tree; a device that refuses writes fails the
    // save.
    void substituteAndWriteErrors()
    {
        XmlDocument whole(QStringLiteral("Project"));
        XmlElement *list = whole.root()->addChild(QStringLiteral("Links"));
        for (int i = 0; i < 5000; ++i)
            list->addChild(QStringLiteral("Link"))->setAttribute(QStringLiteral("Value"), QStringLiteral("http://h/%1").arg(i));
        whole.root()->addChild(QStringLiteral("After"), QStringLiteral("1"));

        XmlDocument streamed(QStringLiteral("Project"));
        // Saved as an empty element; the callback writes its children while the document is saved.
        const XmlElement *standIn = streamed.root()->addChild(QStringLiteral("Links"));
        streamed.root()->addChild(QStringLiteral("After"), QStringLiteral("1"));
        int asked = 0;
        const auto substitute = [&](const XmlElement &element, XmlWriter &writer) {
            ++asked;
            // Returning false for any other element leaves it to the normal writer.
            if (&element != standIn)
                return false;
            // The callback writes the element's opening, its children and its close itself, and
            // returns true so the writer skips the stored, empty children.
            writer.startElement(element);
            for (int i = 0; i < 5000; ++i) {
                XmlElement link(QStringLiteral("Link"));
                link.setAttribute(QStringLiteral("Value"), QStringLiteral("http://h/%1").arg(i));
                writer.writeElement(link);
            }
            writer.endElement();
            return true;
        };
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("p.spf"));
        QVERIFY(streamed.saveToFile(name, XmlDocument::SaveOptions(), substitute));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The streamed save must give exactly the same bytes as the tree that really holds the
        // 5000 links.
        QCOMPARE(file.readAll(), whole.saveToData());
        // The tree holds only three elements, so a count above 5000 shows the callback is also
        // asked about each Link written from inside it.
        QVERIFY(asked > 5000);

        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        XmlWriter writer(&readOnly, true);
        writer.writeElement(*whole.root());
        // The buffer is open only for reading, so writes fail and finish must report the failure.
        QVERIFY(!writer.finish());
        // A save into a folder that does not exist must fail and set an error message.
        QVERIFY(!whole.saveToFile(dir.filePath(QStringLiteral("missing/p.spf"))));
        QVERIFY(!whole.errorString().isEmpty());
    }

    void progressReported()
    {
        XmlDocument doc(QStringLiteral("Queue"));
        for (int i = 0; i < 2500; ++i)
            doc.root()->addChild(QStringLiteral("Item"))->setIntAttribute(QStringLiteral("N"), i);
        qint64 calls = 0, last = 0;
        XmlDocument back;
        // The callback receives the amount done and a second value that this test ignores.
        QVERIFY(back.loadFromData(doc.saveToData(), [&](qint64 done, qint64) { ++calls; last = done; }));
        QVERIFY(calls >= 2);
        // 2500 items plus the root give 2501, so the last report matches the element count of the
        // document.
        QCOMPARE(last, qint64(2501));
        QCOMPARE(back.root()->childCount(), 2500);
    }
};

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_xmldocument.moc"
