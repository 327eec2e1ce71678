#include "core/engine/projectjournal.h"

#include "base/xmldocument.h"
#include "base/xmlwriter.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TProjectJournal::TProjectJournal()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(FlushMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Flush(); });
}

TProjectJournal::~TProjectJournal()
{
    Flush();
    close();
}

QString TProjectJournal::PathFor(const QString &projectFile)
{
    return projectFile.isEmpty() ? QString() : projectFile + QStringLiteral(".journal");
}

void TProjectJournal::SetProjectFile(const QString &projectFile)
{
    const QString path = PathFor(projectFile);
    if (path == m_path)
        return;
    // Lines gathered for the old file belong to it.
    Flush();
    close();
    m_path = path;
    m_written = 0;
    m_failed = false;
}

namespace {

// An attribute value as the document writer escapes it; a NUL ends it.
void appendJournalText(QByteArray &to, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 32 && c != '&' && c != '<' && c != '"') {
            to += c;
        } else if (c == '&') {
            to += "&amp;";
        } else if (c == '<') {
            to += "&lt;";
        } else if (c == '"') {
            to += "&quot;";
        } else if (code == 0) {
            return;
        } else {
            const char reference[] = {'&', '#', char('0' + code / 10), char('0' + code % 10), ';'};
            to.append(reference, sizeof reference);
        }
    }
}

} // namespace

void TProjectJournal::Append(const XmlElement &record)
{
    if (m_path.isEmpty())
        return;
    if (record.childCount() == 0 && record.value().isEmpty()) {
        Begin(record.name().toUtf8().constData());
        for (const auto &[name, value] : record.attributes())
            Text(name.toUtf8().constData(), value);
        End();
        return;
    }
    QBuffer line(&m_pending);
    line.open(QIODevice::WriteOnly | QIODevice::Append);
    {
        XmlWriter writer(&line, false);
        writer.writeElement(record);
        writer.finish();
    }
    End();
}

// Names are the program's own: letters only, written as they are.
void TProjectJournal::Begin(const char *name)
{
    m_pending += '<';
    m_pending += name;
    m_pending += ' ';
}

void TProjectJournal::Text(const char *name, const QString &value)
{
    m_pending += name;
    m_pending += "=\"";
    appendJournalText(m_pending, value);
    m_pending += "\" ";
}

void TProjectJournal::Number(const char *name, qint64 value)
{
    m_pending += name;
    m_pending += "=\"";
    m_pending += QByteArray::number(value);
    m_pending += "\" ";
}

void TProjectJournal::End()
{
    if (m_pending.endsWith(' '))
        m_pending += "/>";
    m_pending += '\n';
    if (m_path.isEmpty()) {
        m_pending.clear();
        return;
    }
    if (m_pending.size() >= FlushBytes)
        Flush();
    else if (!m_timer.isActive())
        m_timer.start();
}

void TProjectJournal::Touch()
{
    if (!m_path.isEmpty() && m_fd < 0)
        open();
}

bool TProjectJournal::open()
{
    // Only its owner may read it, as the project file: it may hold logins.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        m_failed = true;
    return m_fd >= 0;
}

void TProjectJournal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TProjectJournal::Flush()
{
    m_timer.stop();
    if (m_pending.isEmpty() || m_path.isEmpty())
        return;
    if (m_fd < 0 && !open()) {
        m_pending.clear();
        return;
    }
    const char *at = m_pending.constData();
    qint64 left = m_pending.size();
    while (left > 0) {
        const ssize_t done = ::write(m_fd, at, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        at += done;
        left -= done;
        m_written += done;
    }
    if (left > 0) {
        // A line half written is skipped when read; the project writes its
        // file whole at its next chance.
        m_failed = true;
        close();
    }
    // Emptied, its room kept for the next lines.
    m_pending.resize(0);
}

void TProjectJournal::Discard()
{
    m_timer.stop();
    m_pending.clear();
    close();
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    m_written = 0;
    m_failed = false;
}

int TProjectJournal::ReadRecords(QIODevice *device, const std::function<void(const XmlElement &)> &take)
{
    if (!device)
        return 0;
    int skipped = 0;
    qint64 read = 0;
    // One buffer for every line: a line longer than any record is passed
    // over in pieces of its size.
    QByteArray buffer(MaxLineBytes + 1, Qt::Uninitialized);
    bool tooLong = false;
    while (read < MaxReadBytes) {
        const qint64 got = device->readLine(buffer.data(), buffer.size());
        if (got <= 0)
            break;
        read += got;
        const bool whole = buffer.at(got - 1) == '\n';
        if (tooLong || (!whole && got >= MaxLineBytes)) {
            // The rest of a line too long to be a record.
            if (!tooLong)
                ++skipped;
            tooLong = !whole;
            continue;
        }
        const QByteArray line = QByteArray::fromRawData(buffer.constData(), got);
        if (line.trimmed().isEmpty())
            continue;
        XmlDocument doc;
        if (doc.loadFromData(line)) {
            take(*doc.root());
            continue;
        }
        // A last line without its end is what a kill leaves: not counted.
        if (whole || !device->atEnd())
            ++skipped;
    }
    return skipped;
}
