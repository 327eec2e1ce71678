#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Runs tests/servers/nntp_server.py on a free port of 127.0.0.1 for one test.
// The server writes the original bytes of its binary posts into dataDir().
class NntpTestServer
{
public:
    NntpTestServer() = default;
    ~NntpTestServer();

    // Starts the server with extra arguments (for example "--auth", "u:p").
    bool start(const QStringList &arguments = {});
    void stop();

    quint16 port() const { return m_port; }
    QString dataDir() const { return m_data.path(); }
    QByteArray originalFile(const QString &name) const;

private:
    QProcess m_process;
    QTemporaryDir m_data;
    quint16 m_port = 0;
};
