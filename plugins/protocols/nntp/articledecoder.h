#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// One file found in an article body: a yEnc part or a uuencoded section.
struct DecodedSection
{
    enum Kind { Yenc, Uu };

    Kind kind = Yenc;
    QByteArray name;          // as the poster wrote it: outside input
    QByteArray data;
    int part = 0;             // yEnc part number, 0 when the post has one part
    int total = 0;
    qint64 begin = -1;        // yEnc: offset of this part in the whole file
    qint64 fileSize = -1;     // yEnc: size of the whole file
    bool complete = false;    // the closing line was found and the size matches
    bool crcChecked = false;
    bool crcOk = true;
    // yEnc: the CRC of the whole file, which a multi-part post's parts may
    // announce; checked when the parts are joined.
    bool fileCrcKnown = false;
    quint32 fileCrc = 0;
    QStringList problems;
};

// An article body taken apart: its plain text lines and the files it carries.
struct DecodedArticle
{
    QList<QByteArray> text;
    QList<DecodedSection> sections;

    // The form shown by the news explorer: the text, then each file between
    // a "//FILE=name" line and a "//END" line.
    QByteArray memoryBody() const;
    // The plain text lines alone, each ended by CR LF.
    QByteArray textBody() const;
};

// Decodes yEnc and uuencoded sections of a body (lines without their line
// breaks, already dot-unstuffed). Lines of a uuencoded section need not start
// at the "begin" line: a later part of a split post carries data lines only,
// which continueUu decodes.
class ArticleDecoder
{
public:
    static DecodedArticle decode(const QList<QByteArray> &lines, bool continueUu = false);

    // The CRC-32 of data, going on from the CRC of what came before it.
    static quint32 crc32(const QByteArray &data, quint32 before = 0);
    // One uuencoded line; false when the line is not one.
    static bool decodeUuLine(const QByteArray &line, QByteArray *out);
};
