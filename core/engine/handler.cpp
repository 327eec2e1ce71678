/*
 * Gives every handler the shared path from fetched content to Process. A stream or file is copied
 * into an in-memory buffer, up to a size cap. Process then runs with every exception caught and
 * logged, and Download is cleared afterwards. The file also maps handler class names to their
 * stored element names and back, and creates a handler from a class name.
 */
#include "core/engine/handler.h"

#include "core/engine/hemail.h"
#include "core/engine/hlinks.h"
#include "core/engine/hfiles.h"
#include "core/engine/hnewslinks.h"
#include "core/engine/projectservices.h"
#include "base/xmldocument.h"

#include <QFile>

#include <array>
#include <exception>
#include <utility>

namespace {

// Handler classes and the element names of their stored forms.
constexpr std::array<std::pair<const char *, const char *>, 4> HandlerNames = {{
    {"TSHLinks", "Links"},
    {"TSHEmail", "Emails"},
    {"TSHNewsLinks", "NewsLinks"},
    {"TSHFiles", "Files"},
}};

} // namespace

TSHandler::TSHandler(TSProject *project, const QString &className) : Project(project), m_className(className)
{
}

TSHandler::~TSHandler() = default;

namespace {

// At most limit bytes of device, in a buffer the size of what was read: a
// read of the whole limit at once would reserve all of it for every page.
QByteArray readUpTo(QIODevice *device, qint64 limit)
{
    // A seekable device knows how much remains, so one read of that amount, capped at limit, is
    // enough. For example, 10 bytes left under a 64 MiB limit reads exactly 10.
    if (!device->isSequential())
        return device->read(qBound<qint64>(0, device->size() - device->pos(), limit));
    QByteArray data;
    // A sequential device is read in 64 KiB blocks, so the buffer grows only with what arrives. A
    // read returning zero or an error ends the loop.
    char block[64 * 1024];
    while (data.size() < limit) {
        const qint64 got = device->read(block, qMin<qint64>(sizeof block, limit - data.size()));
        if (got <= 0)
            break;
        data.append(block, qsizetype(got));
    }
    return data;
}

} // namespace

void TSHandler::readContent(QIODevice *device)
{
    QByteArray data = readUpTo(device, MaxContentSize);
    // A device not yet at its end held more than the cap; only the log records this.
    if (!device->atEnd())
        log(QStringLiteral("Content longer than %1 bytes: only its start is examined").arg(MaxContentSize));
    Content = std::make_unique<QBuffer>();
    Content->setData(std::move(data));
    Content->open(QIODevice::ReadOnly);
}

void TSHandler::processSafely()
{
    try {
        Process();
    } catch (const std::exception &e) {
        log(QStringLiteral("Handler error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        log(QStringLiteral("Handler error"));
    }
    // Cleared even after an exception, so the handler never keeps the download past this content.
    Download = nullptr;
}

void TSHandler::log(const QString &text) const
{
    ProjectServices().log(m_className + QStringLiteral(": ") + text, true);
}

void TSHandler::ProcessStream(QIODevice *stream)
{
    Content.reset();
    if (!stream || !stream->isReadable()) {
        Download = nullptr;
        return;
    }
    // A seekable stream is rewound, so the whole content is read whatever position earlier readers
    // left.
    if (!stream->isSequential())
        stream->seek(0);
    readContent(stream);
    if (Content->size() > 0)
        processSafely();
    Download = nullptr;
}

void TSHandler::ProcessFile(const QString &fileName)
{
    // Names ending in a slash are skipped without touching Download.
    if (fileName.endsWith(QLatin1Char('/')))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Download = nullptr;
        return;
    }
    readContent(&file);
    processSafely();
    // Unlike ProcessStream, the content of a file is not kept afterwards.
    Content.reset();
}

bool TSHandler::LoadFromXml(const XmlElement *)
{
    return true;
}

void TSHandler::SaveToXml(XmlElement *) const
{
}

void TSHandler::WriteXml(XmlWriter &writer) const
{
    XmlElement element(QStringLiteral("Handler"));
    SaveToXml(&element);
    writer.writeElement(element);
}

QString TSHandler::ElementName(const QString &className)
{
    for (const auto &[cls, element] : HandlerNames) {
        if (className == QLatin1String(cls))
            return QLatin1String(element);
    }
    return QString();
}

QString TSHandler::ClassNameOf(const QString &elementName)
{
    for (const auto &[cls, element] : HandlerNames) {
        // Element names match with case ignored, class names only exactly. So "links" gives
        // TSHLinks, while "tshlinks" gives nothing.
        if (elementName.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
            return QLatin1String(cls);
    }
    return QString();
}

std::unique_ptr<TSHandler> TSHandler::Create(const QString &className, TSProject *project)
{
    if (className == QLatin1String("TSHEmail"))
        return std::make_unique<TSHEmail>(project);
    if (className == QLatin1String("TSHLinks"))
        return std::make_unique<TSHLinks>(project);
    if (className == QLatin1String("TSHNewsLinks"))
        return std::make_unique<TSHNewsLinks>(project);
    if (className == QLatin1String("TSHFiles"))
        return std::make_unique<TSHFiles>(project);
    return nullptr;
}
