#include "core/logfile.h"

#include "base/programfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace LogFile {

namespace {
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
    if (f->open(QIODevice::WriteOnly | QIODevice::Append))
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
    if (!file())
        return;
    file()->write(text.toUtf8() + '\n');
    file()->flush();
}

QString defaultFileName()
{
    QString base = QStringLiteral("sivano");
    if (QCoreApplication::instance())
        base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return ProgramFolder::filePath(base + QStringLiteral(".log"));
}

QString safeText(const QString &text)
{
    // The whole user-info part goes: a login alone is as private as a password.
    static const QRegularExpression login(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\\s]*@"));
    QString masked = text;
    masked.replace(login, QStringLiteral("\\1***@"));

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
