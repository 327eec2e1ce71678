// A news server's answer to LIST or NEWGROUPS: a status line, then one
// group a line. Every group kept must come back the same from the group-list
// file it is written to.
#include "plugins/protocols/nntp/grouplist.h"
#include "plugins/protocols/nntp/session.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }

    // A non-zero reply code must match the first three characters of the status line, zero-padded:
    // code 21 must come from "021". Any code above 999 fails.
    const NntpReply reply = NntpReply::parse(lines.value(0));
    if (reply.code != 0) {
        const QByteArray head = lines.value(0).left(3);
        if (reply.code > 999 || QByteArray::number(reply.code).rightJustified(3, '0') != head)
            abort();
    }

    QList<NntpGroupEntry> groups;
    // Group lines start after the status line. A lone "." ends the list, and any lines after it go
    // unread.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line == ".")
            break;
        // This undoes dot-stuffing: a line "..alt" gives the group line ".alt".
        if (line.startsWith(".."))
            line.remove(0, 1);
        NntpGroupEntry entry;
        // Lines the parser refuses are skipped, not checked.
        if (!NntpGroupList::parseListLine(line, &entry))
            continue;
        if (entry.name.isEmpty() || entry.name.size() > 0xFFFF || entry.posts < 0
            || entry.name.contains(' ') || entry.name.contains('\t') || entry.name.contains('\r'))
            abort();
        groups.append(entry);
    }

    // Each kept entry's record is appended in order and read back from memory. The read must give
    // the same count, and the same name and post count at each index.
    QByteArray file;
    for (const NntpGroupEntry &entry : std::as_const(groups))
        file += NntpGroupList::record(entry);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    const QList<NntpGroupEntry> back = NntpGroupList::read(buffer);
    if (back.size() != groups.size())
        abort();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (back[i].name != groups[i].name || back[i].posts != groups[i].posts)
            abort();
    }
    return 0;
}
