#include "core/logfile.h"

#include "base/programfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <memory>

namespace LogFile {

namespace {
constexpr qsizetype MaxKeptLineBytes = 64 * 1024;

std::unique_ptr<QFile> &file()
{
    static std::unique_ptr<QFile> f;
    return f;
}
} // namespace

void open(const QString &fileName)
{
    close();
    auto f = std::make_unique<QFile>(fileName);
    // Unbuffered: every line goes to the file in the write that adds it.
    if (f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        file() = std::move(f);
}

void close()
{
    file().reset();
}

bool isOpen()
{
    return file() != nullptr;
}

QString fileName()
{
    return file() ? file()->fileName() : QString();
}

void writeLine(const QString &text)
{
    writeLine(QByteArray(), text);
}

void writeLine(const QByteArray &prefix, QStringView text)
{
    if (!file())
        return;
    // The line is encoded into a buffer kept between lines.
    static QByteArray line;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    line.resize(prefix.size() + encoder.requiredSpace(text.size()) + 1);
    char *out = line.data();
    memcpy(out, prefix.constData(), size_t(prefix.size()));
    out = encoder.appendToBuffer(out + prefix.size(), text);
    *out++ = '\n';
    file()->write(line.constData(), out - line.constData());
    // A rare huge line does not keep its memory.
    if (line.size() > MaxKeptLineBytes)
        line.clear();
}

QString defaultFileName()
{
    QString base = QStringLiteral("sivano");
    if (QCoreApplication::instance())
        base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return ProgramFolder::filePath(base + QStringLiteral(".log"));
}

QString maskLogins(const QString &text)
{
    // The whole user-info part goes: a login alone is as private as a
    // password. A password may hold anything, "@" and blanks included, so
    // everything up to the last "@" before the path is taken for it.
    static const QRegularExpression scheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    // Most lines carry no login at all.
    if (!text.contains(QLatin1Char('@')))
        return text;
    QString masked;
    qsizetype done = 0;
    auto it = scheme.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedEnd();
        if (start <= done)
            continue;
        qsizetype end = text.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = text.size();
        const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end - 1);
        if (at < start)
            continue;
        masked += QStringView(text).mid(done, start - done);
        masked += QLatin1String("***");
        done = at;
    }
    masked += QStringView(text).mid(done);
    return masked;
}

QString safeText(const QString &text)
{
    // Most lines need nothing: they are shared as they are.
    const auto needsWork = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == '@';
    };
    if (std::none_of(text.cbegin(), text.cend(), needsWork))
        return text;

    const QString masked = maskLogins(text);

    QString out;
    out.reserve(masked.size());
    for (const QChar c : std::as_const(masked)) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) {
            out += c;
            continue;
        }
        switch (u) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0')); break;
        }
    }
    return out;
}

} // namespace LogFile
