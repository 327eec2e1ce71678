/*
 * Starts the Python news server for one test and learns its port from the first line the server
 * prints. It stops the server by closing the server's input, and kills it if it has not ended. The
 * server is pointed at the temporary data folder with --data-dir, and originalFile reads back what
 * it left there.
 */
#include "nntptestserver.h"

#include <QDir>
#include <QFile>
#include "testpaths.h"

NntpTestServer::~NntpTestServer()
{
    stop();
}

bool NntpTestServer::start(const QStringList &arguments)
{
    const QString script = QStringLiteral(SIVANO_TESTS_DIR "/servers/nntp_server.py");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SIVANO_SYSTEM_PYTHON),
                    QStringList{script, QStringLiteral("--data-dir"), m_data.path()} + arguments);
    // Start may take up to ten seconds; after that, each wait for more output may take up to
    // twenty, until a whole line is there.
    if (!m_process.waitForStarted(10000))
        return false;
    // The first line is "PORT <n>"; the server is listening once it is printed.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(20000))
            return false;
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT "))
        return false;
    // toUShort gives 0 for text that is not a port number, so a line such as "PORT abc" makes
    // start fail.
    m_port = line.mid(5).toUShort();
    return m_port != 0;
}

void NntpTestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing the input comes first; a server still running five seconds later is killed, with up
    // to five more seconds allowed for it to end.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray NntpTestServer::originalFile(const QString &name) const
{
    QFile file(QDir(m_data.path()).filePath(name));
    // A file that is missing or cannot be read gives the same empty bytes as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
