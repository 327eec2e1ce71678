/*
 * Runs a Python test server as a child process, takes the port it prints on its first line, and
 * reads its /log page over a raw HTTP/1.0 socket. start and the destructor stop any running server
 * first, so one object runs at most one process, and stop resets the port to 0.
 */
#include "testserver.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include "testpaths.h"

#include <algorithm>

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start(const QString &script, const QStringList &arguments)
{
    stop();
    const QString path = QStringLiteral(SIVANO_TESTS_DIR "/servers/") + script;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(SIVANO_SYSTEM_PYTHON), QStringList{path} + arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // The server gets 20 seconds to print its port; the loop gives up early if the process exits
    // before a whole line arrives.
    QDeadlineTimer deadline(20000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(200);
    }
    bool ok = false;
    const uint port = m_process.readLine().trimmed().toUInt(&ok);
    // Anything but a number from 1 to 65535 fails the start, leaving m_port at the 0 set by stop.
    if (!ok || port == 0 || port > 65535)
        return false;
    m_port = quint16(port);
    return true;
}

void TestServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_port = 0;
}

QList<QJsonObject> TestServer::serverLog() const
{
    QList<QJsonObject> entries;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(5000))
        return entries;
    socket.write("GET /log HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    // The server closes the connection after its answer.
    QByteArray answer;
    // Reads until five seconds pass without data; bytesAvailable catches data still buffered when
    // the last wait fails.
    while (socket.waitForReadyRead(5000) || socket.bytesAvailable())
        answer += socket.readAll();
    const qsizetype body = answer.indexOf("\r\n\r\n");
    if (body < 0)
        return entries;
    // Each non-empty body line is parsed as one JSON object; a line that is not one gives an empty
    // object.
    for (const QByteArray &line : answer.mid(body + 4).split('\n')) {
        if (!line.trimmed().isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    }
    return entries;
}

QList<QPair<qint64, qint64>> TestServer::askedRanges(const QString &path, qsizetype skip) const
{
    static const QRegularExpression closed(QStringLiteral("^bytes=(\\d+)-(\\d+)$"));
    QList<QPair<qint64, qint64>> asked;
    const QList<QJsonObject> log = serverLog();
    for (qsizetype i = skip; i < log.size(); ++i) {
        if (log[i].value(QStringLiteral("path")).toString() != path)
            continue;
        const QRegularExpressionMatch bytes = closed.match(log[i].value(QStringLiteral("range")).toString());
        // "bytes=100-199" becomes start 100, length 100; an open or missing range becomes {0, -1}.
        if (bytes.hasMatch())
            asked.append({bytes.captured(1).toLongLong(), bytes.captured(2).toLongLong() - bytes.captured(1).toLongLong() + 1});
        else
            asked.append({0, -1});
    }
    // Sorting by start, then length, puts the pairs in file order whatever order the requests came
    // in.
    std::sort(asked.begin(), asked.end());
    return asked;
}

QString TestServer::baseUrl(const QString &scheme) const
{
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(m_port);
}

QByteArray TestServer::hostileBody()
{
    QByteArray body;
    // Every byte value 0 to 255, forty times over: 10240 bytes.
    for (int round = 0; round < 40; ++round)
        for (int i = 0; i < 256; ++i)
            body += char(i);
    return body;
}
