/*
 * Checks CommaText::join and CommaText::split against data rows. Rows in the first table are
 * compared both ways, so join must produce exactly that text and split must give back exactly that
 * list. The second table is only read back, since loose input such as blanks used as separators
 * has no single written form.
 */
#include "base/commatext.h"

#include <QTest>

class TestCommaText : public QObject
{
    Q_OBJECT

private slots:
    // Lists written and read back unchanged, with the exact text written.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty list") << QStringList() << "";
        QTest::newRow("one") << QStringList{"a"} << "a";
        QTest::newRow("plain") << QStringList{".zip", ".exe", ".rar"} << ".zip,.exe,.rar";
        QTest::newRow("blank inside") << QStringList{"a b", "c"} << "\"a b\",c";
        QTest::newRow("comma inside") << QStringList{"a,b"} << "\"a,b\"";
        QTest::newRow("quotes inside") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
        QTest::newRow("leading and trailing blanks") << QStringList{" a ", "b"} << "\" a \",b";
        QTest::newRow("line end inside") << QStringList{"a\r\nb"} << "\"a\r\nb\"";
        // A lone empty entry has to be quoted, because empty text reads back as the empty list;
        // among other entries an empty one is just nothing between commas, as the next four rows
        // show.
        QTest::newRow("one empty entry") << QStringList{""} << "\"\"";
        QTest::newRow("empty in the middle") << QStringList{"a", "", "b"} << "a,,b";
        QTest::newRow("empty at the end") << QStringList{"a", ""} << "a,";
        QTest::newRow("empty at the start") << QStringList{"", "a"} << ",a";
        QTest::newRow("two empty") << QStringList{"", ""} << ",";
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("été.zip"), QString::fromUtf8("日本")}
                                   << QString::fromUtf8("été.zip,日本");
        // The single quote is doubled and then wrapped in quotes, giving four quote characters.
        QTest::newRow("only a quote") << QStringList{"\""} << "\"\"\"\"";
    }
    void roundTrip()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, text);
        QCOMPARE(CommaText::join(entries), text);
        QCOMPARE(CommaText::split(text), entries);
    }

    // Loose text as users type it: blanks and line ends separate too.
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("blanks separate") << "a b" << QStringList{"a", "b"};
        QTest::newRow("blanks around commas") << "  a ,  b  " << QStringList{"a", "b"};
        QTest::newRow("line ends") << "a\r\nb\nc\t" << QStringList{"a", "b", "c"};
        QTest::newRow("only blanks") << "   \n" << QStringList();
        // A blank after the last comma adds no empty entry, unlike "a," in the round-trip table,
        // while two commas with only a blank between them still bound one, as the last row shows.
        QTest::newRow("blank after last comma") << "a, " << QStringList{"a"};
        QTest::newRow("text right after a quote") << "\"a b\"c" << QStringList{"a b", "c"};
        QTest::newRow("unclosed quote") << "x,\"open, to the end" << QStringList{"x", "open, to the end"};
        QTest::newRow("empty between blanks") << "a, ,b" << QStringList{"a", "", "b"};
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QCOMPARE(CommaText::split(text), entries);
    }
};

QTEST_GUILESS_MAIN(TestCommaText)
#include "tst_commatext.moc"
