/*
 * Checks TSUtils::Scramble and Unscramble, which turn each byte into two letters and back. The
 * checks use fixed vectors, a round trip over every byte value and over text, and damaged input.
 */
#include "core/utils.h"

#include <QTest>

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void scrambleVectors_data()
    {
        QTest::addColumn<QByteArray>("clear");
        QTest::addColumn<QByteArray>("scrambled");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // 'a' ^ 1, 'b' ^ 2 and 'c' ^ 3 are all 0x60.
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("AgAgAg");
        QTest::newRow("position xor") << QByteArray("\x01\x02\xff", 3) << QByteArray("AaAaMp");
        QTest::newRow("zero byte") << QByteArray("\0", 1) << QByteArray("Ba");
    }
    void scrambleVectors()
    {
        QFETCH(QByteArray, clear);
        QFETCH(QByteArray, scrambled);
        QCOMPARE(TSUtils::Scramble(clear), scrambled);
        QCOMPARE(TSUtils::Unscramble(scrambled), clear);
    }

    void scrambleRoundTrip()
    {
        // Every byte value, and past position 256 where the position key wraps.
        QByteArray all;
        // 7 and 256 share no factor, so any 256 consecutive i give every byte value; 600 goes well
        // past position 256.
        for (int i = 0; i < 600; ++i)
            all.append(static_cast<char>((i * 7) & 0xFF));
        const QByteArray scrambled = TSUtils::Scramble(all);
        QCOMPARE(scrambled.size(), all.size() * 2);
        // Each output character must be one of the sixteen letters A to P, in either case.
        for (char c : scrambled)
            QVERIFY((c >= 'A' && c <= 'P') || (c >= 'a' && c <= 'p'));
        QCOMPARE(TSUtils::Unscramble(scrambled), all);

        const QString text = QStringLiteral("pässwörd €1");
        // The QString overload must give back non-ASCII text unchanged.
        QCOMPARE(TSUtils::Unscramble(TSUtils::Scramble(text)), text);
        QVERIFY(TSUtils::Scramble(QString()).isEmpty());
    }

    void unscrambleDamaged()
    {
        // A trailing odd character is ignored; foreign characters still decode.
        QCOMPARE(TSUtils::Unscramble(QByteArray("AgAgAgX")), QByteArray("abc"));
        // A single character forms no full pair, so nothing decodes.
        QCOMPARE(TSUtils::Unscramble(QByteArray("A")), QByteArray());
        // Unknown letters still give one byte per pair: four characters give two bytes.
        QCOMPARE(TSUtils::Unscramble(QByteArray("zz!!")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
