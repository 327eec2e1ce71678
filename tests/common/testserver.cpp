#include "testserver.h"

#include <QDeadlineTimer>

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
    QDeadlineTimer deadline(20000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(200);
    }
    bool ok = false;
    const uint port = m_process.readLine().trimmed().toUInt(&ok);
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

QString TestServer::baseUrl(const QString &scheme) const
{
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(m_port);
}
