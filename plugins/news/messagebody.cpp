#include "messagebody.h"

#include <QRegularExpression>
#include <QUrl>

namespace NewsRover {

namespace {

const QByteArray FileMarker("//FILE=");
const QByteArray EndMarker("//END");

} // namespace

QString TMessageBody::SafeName(const QString &name)
{
    QString base = name;
    // Backslashes count as folder separators too, so "dir\sub/ c.txt" keeps only " c.txt", which
    // is then trimmed to "c.txt".
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trimmed once the folders are gone: "x/ name" is "name".
    base = base.section(QLatin1Char('/'), -1);
    // NULs go before the checks, so a name of ".", NUL, "." is refused as "..".
    base.remove(QChar(0));
    base = base.trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base;
}

TMessageBody TMessageBody::Parse(const QByteArray &text)
{
    TMessageBody body;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype lineFeed = text.indexOf('\n', pos);
        const qsizetype next = lineFeed < 0 ? size : lineFeed + 1;
        const QByteArray line = text.mid(pos, next - pos);
        if (!line.startsWith(FileMarker)) {
            body.Lines.append(QString::fromUtf8(line).trimmed());
            pos = next;
            continue;
        }
        const QString name = SafeName(QString::fromUtf8(line.mid(FileMarker.size())));
        // The end marker is searched anywhere, even mid-line: for "//FILE=a\nxy\r\n//END" the data
        // is "xy", and reading resumes right after "//END", so the rest of that line becomes an
        // ordinary line.
        const qsizetype end = text.indexOf(EndMarker, next);
        QByteArray data;
        if (end < 0) {
            data = text.mid(next);
            pos = size;
        } else {
            qsizetype last = end;
            // The last > next checks stop an empty file such as "//FILE=a\n//END" from stripping
            // the FILE line's own LF, which lies before its data.
            if (last > next && text.at(last - 1) == '\n') {
                --last;
                if (last > next && text.at(last - 1) == '\r')
                    --last;
            }
            data = text.mid(next, last - next);
            pos = end + EndMarker.size();
        }
        if (!name.isEmpty())
            body.Files.append(TBodyFile{name, data});
    }
    return body;
}

QString TMessageBody::LinkedLine(const QString &line)
{
    static const QRegularExpression address(
        QStringLiteral(R"((?:https?://|ftp://|news:|mailto:|www\.)[^\s<>"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString found = match.captured();
        // Sentence marks after an address belong to the sentence.
        while (!found.isEmpty() && QStringLiteral(".,;:!?)]>").contains(found.back()))
            found.chop(1);
        if (found.isEmpty())
            continue;
        html += line.mid(done, match.capturedStart() - done).toHtmlEscaped();
        const QString target = found.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                                   ? QStringLiteral("http://") + found
                                   : found;
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), found.toHtmlEscaped());
        done = match.capturedStart() + found.size();
    }
    html += line.mid(done).toHtmlEscaped();
    return html;
}

bool TMessageBody::MayOpen(const QString &url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("news") || scheme == QLatin1String("mailto");
}

} // namespace NewsRover
