#pragma once

#include "articledecoder.h"

#include <QString>
#include <QStringList>

// What joining a post left behind.
struct JoinedPost
{
    QString fileName;       // full path of the written file; empty on failure
    bool damaged = false;
    QStringList problems;   // one line per missing part, bad CRC or gap
};

// The parts of one multi-part post wait as hidden files in the post's save
// folder until every part has arrived or failed; then they are joined in
// part order into one file. Only decoded bytes are kept, so joining needs the
// memory of one part at a time.
class NntpPostStore
{
public:
    // A post bigger than this is refused rather than filling the disk.
    static constexpr qint64 MaxPostBytes = qint64(8) * 1024 * 1024 * 1024;

    NntpPostStore(const QString &folder, const QString &postName, int partsCount);

    bool storePart(int part, const DecodedArticle &article, QString *error);
    // A part that could not be fetched, or that the group does not hold;
    // the post is joined without it.
    void markMissing(int part);
    void markMissing(const QList<int> &parts);
    // Every part is stored or known to be missing.
    bool isSettled() const;
    // Joins the parts into one file named after the encoded file name, or
    // else after the post's name, and removes the waiting parts. A path the
    // user chose is used as it is. A damaged post (a part missing or
    // damaged, a CRC that does not match) is kept under the name with
    // ".damaged" after it.
    JoinedPost join(const QString &chosenPath = {});
    void discard();

    // What tells the waiting parts of one post from another's in a folder.
    static QString Key(const QString &postName, int partsCount);
    // What tells one post from any other: its folder and its key.
    static QString PostId(const QString &folder, const QString &postName, int partsCount);
    // One safe file name made of outside text (a subject, an encoded name).
    static QString safeFileName(const QString &name);
    // A file inside folder that does not exist yet: name, or "name (2).ext"...
    static QString freeFileName(const QString &folder, const QString &name);

private:
    QString partPath(int part) const;
    QString joinPath() const;

    QString m_folder;
    QString m_postName;
    int m_partsCount;
    QString m_stem;
};
