#pragma once

// Turns fuzz input into a settings or data document. Input that starts with
// "<" is read as XML text, so real files serve as seeds and their mutations
// are tried too. Any other input is a list of building steps over the names
// the reader knows and values chosen to sit on its edges, so that most
// inputs reach the reader instead of stopping in the XML parser.
#include "base/xmldocument.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class FuzzTree
{
public:
    FuzzTree(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // Elements a built tree may hold and how deep it may go: a reader's
    // cost is the document's, not the builder's.
    static constexpr int MaxElements = 2000;
    static constexpr int MaxDepth = 24;

    // False when the XML text does not load. A built tree's root gets
    // rootName; names is what steps pick element and attribute names from.
    bool build(XmlDocument &doc, const QString &rootName, const QStringList &names)
    {
        if (m_size > 0 && m_data[0] == '<')
            return doc.loadFromData(QByteArray(reinterpret_cast<const char *>(m_data), qsizetype(m_size)));
        doc.clear(rootName);
        XmlElement *at = doc.root();
        int depth = 0;
        int elements = 1;
        while (m_pos < m_size) {
            switch (byte() % 6) {
            case 0: // open a child and go into it
                if (depth < MaxDepth && elements < MaxElements) {
                    at = at->addChild(pick(names));
                    ++depth;
                    ++elements;
                }
                break;
            case 1: // back to the parent
                if (at->parent()) {
                    at = at->parent();
                    --depth;
                }
                break;
            case 2:
                at->setAttribute(pick(names), value());
                break;
            case 3:
                at->setValue(value());
                break;
            case 4: // a leaf with a value
                if (elements < MaxElements) {
                    at->addChild(pick(names), value());
                    ++elements;
                }
                break;
            default: // a name of the input's own
                if (elements < MaxElements) {
                    at->addChild(name(byte() % 24), value());
                    ++elements;
                }
                break;
            }
        }
        asFileHoldsIt(doc.root());
        return true;
    }

    // Values that sit on the edges of the readers: numbers at and past the
    // limits of their fields, Booleans in the forms accepted, dates in the
    // stored and older forms, addresses, paths and comma lists.
    static const QStringList &EdgeValues()
    {
        static const QStringList values = {
            QString(), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("255"),
            QStringLiteral("256"), QStringLiteral("2147483647"), QStringLiteral("2147483648"),
            QStringLiteral("-2147483649"), QStringLiteral("9223372036854775807"),
            QStringLiteral("-9223372036854775808"), QStringLiteral("99999999999999999999"),
            QStringLiteral("true"), QStringLiteral("FALSE"), QStringLiteral("yes"), QStringLiteral(" 7 "),
            QStringLiteral("1e3"), QStringLiteral("0x10"), QStringLiteral("nan"), QStringLiteral("inf"),
            QStringLiteral("2024-02-29T13:45:10"), QStringLiteral("2024-02-29"),
            QStringLiteral("2024-02-29T13:45:10.123+05:30"), QStringLiteral("1899-12-30T00:00:00"),
            QStringLiteral("0001-01-01T00:00:00"), QStringLiteral("9999-12-31T23:59:59"),
            QStringLiteral("29/02/2024 13:45:10"), QStringLiteral("12/31/99"), QStringLiteral("2/30/2024"),
            QStringLiteral("http://a.com/"), QStringLiteral("https://user:pw@b.org/x/y.zip?q=1#f"),
            QStringLiteral("ftp://c.net/pub/"), QStringLiteral("news:alt.binaries.test"),
            QStringLiteral("/tmp/sivano/x/"), QStringLiteral("..\\..\\x"), QStringLiteral("C:\\dl\\"),
            QStringLiteral(".zip,.exe"), QStringLiteral("a,\"b,c\",d"), QStringLiteral("\"unclosed,x"),
            QStringLiteral("*a.com*"), QStringLiteral("Web"), QStringLiteral("Ftp"), QStringLiteral("Nntp"),
            QStringLiteral("Http"), QStringLiteral("AcBdCe"), QStringLiteral("\u00c4\u00d6\u20ac \U0001F600"),
            QStringLiteral("a\tb"), QStringLiteral("<&>\"'"), QStringLiteral("  "),
        };
        return values;
    }

private:
    // A reader drops text of blanks only beside child elements: such an
    // element never comes from a file with that text.
    static void asFileHoldsIt(XmlElement *e)
    {
        if (e->childCount() > 0 && e->value().trimmed().isEmpty())
            e->setValue(QString());
        for (int i = 0; i < e->childCount(); ++i)
            asFileHoldsIt(e->childAt(i));
    }

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    QString pick(const QStringList &names)
    {
        const uint8_t b = byte();
        return names.isEmpty() ? QStringLiteral("Item") : names.at(b % names.size());
    }

    // Text a file can carry: no NUL, which XML has no way to write.
    QString text(size_t length)
    {
        length = std::min(length, m_size - m_pos);
        QString s = QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(length));
        m_pos += length;
        s.replace(QChar(0), QLatin1Char(' '));
        return s;
    }

    // A name a file can carry: letters, digits and "_", not starting with a
    // digit.
    QString name(size_t length)
    {
        QString s;
        for (const QChar c : text(length)) {
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'
                || (!s.isEmpty() && c >= u'0' && c <= u'9'))
                s += c;
        }
        return s.isEmpty() ? QStringLiteral("Item") : s;
    }

    // Below 0x80 an edge value; above, up to 63 bytes of the input's own.
    QString value()
    {
        const uint8_t b = byte();
        if (b < 0x80)
            return EdgeValues().at(b % EdgeValues().size());
        return text(b & 0x3F);
    }

    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// XML readers turn every line end in element text into a line feed, and
// the writer leaves a carriage return in such text as it is: a value read
// from "&#13;" comes back as a line feed. Compared texts count that as the
// same.
inline QByteArray sameLineEnds(QByteArray text)
{
    return text.replace("\r\n", "\n").replace('\r', '\n');
}

inline QString sameLineEnds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A broken invariant: the message and the texts compared, then a crash the
// fuzzer reports with the input that caused it.
[[noreturn]] inline void fuzzFail(const char *what, const QByteArray &a = {}, const QByteArray &b = {})
{
    fprintf(stderr, "invariant broken: %s\n--- first\n%s\n--- second\n%s\n", what, a.constData(), b.constData());
    abort();
}

// With SIVANO_FUZZ_KEEP naming a folder, what the program wrote while
// checking an input is kept there, named after its content: the seeds of a
// target are made that way from the program's own files (run the target on
// a few small inputs with the variable set).
inline void keepWritten(const QByteArray &written)
{
    static const QString folder = qEnvironmentVariable("SIVANO_FUZZ_KEEP");
    if (folder.isEmpty() || written.isEmpty())
        return;
    QDir().mkpath(folder);
    const QByteArray name = QCryptographicHash::hash(written, QCryptographicHash::Sha1).toHex().left(16);
    QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
    if (file.open(QIODevice::WriteOnly))
        file.write(written);
}
