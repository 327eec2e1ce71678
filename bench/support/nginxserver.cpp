/*
 * Starts nginx as a foreground child, with a configuration written into its own temporary prefix,
 * serving one folder on a loopback port found by probing. start tries up to five ports. launch
 * writes the configuration, starts the process and polls until the port takes connections. stop
 * sends SIGTERM and then SIGKILL. The destructor calls stop, so the server lives no longer than
 * the object.
 */
#include "nginxserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>
#include <unistd.h>

namespace {

// Port 0 lets the system pick a free port. The probe closes on return, so the port is only likely
// to be free when nginx binds it; 0 means listening failed.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The port counts as answering once a TCP connect succeeds within 200 ms; no request is sent.
bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

NginxServer::~NginxServer()
{
    stop();
}

QString NginxServer::program()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (!found.isEmpty())
        return found;
    // Debian puts it in sbin, which a plain user's PATH may lack.
    return QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

bool NginxServer::start(const QString &root, int workers, QString *error)
{
    if (program().isEmpty()) {
        *error = QStringLiteral("nginx is not installed (tools/bench-setup.sh installs it)");
        return false;
    }
    if (!m_prefix.isValid()) {
        *error = QStringLiteral("no temporary folder for nginx");
        return false;
    }
    // Another program may take the probed port first: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt probes a fresh port, and a port of 0 skips the launch. After five failures,
        // error holds the message of the last launch that ran.
        const quint16 port = freePort();
        if (port != 0 && launch(root, workers, port, error))
            return true;
    }
    return false;
}

bool NginxServer::launch(const QString &root, int workers, quint16 port, QString *error)
{
    const QString prefix = m_prefix.path();
    // The temp folder holds the five *_temp_path folders named in the configuration below.
    QDir(prefix).mkpath(QStringLiteral("temp"));
    // Workers of a server started by root run as root too, so that they read
    // the benchmark's private temporary folders.
    const QByteArray user = geteuid() == 0 ? "user root root;\n" : "";
    // The pid file, error log and temporary paths all lie under the prefix. root is made absolute
    // because nginx resolves a relative root against its prefix, not against this process's
    // folder.
    const QByteArray config = user + "worker_processes " + QByteArray::number(workers) + ";\n"
        "pid " + QFile::encodeName(prefix) + "/nginx.pid;\n"
        "error_log " + QFile::encodeName(prefix) + "/error.log warn;\n"
        "events { worker_connections 4096; }\n"
        "http {\n"
        "  access_log off;\n"
        "  sendfile on;\n"
        "  tcp_nopush on;\n"
        "  keepalive_requests 1000000;\n"
        "  default_type application/octet-stream;\n"
        "  types { text/html html; image/png png; text/css css; application/javascript js; image/svg+xml svg; text/plain txt; }\n"
        "  client_body_temp_path " + QFile::encodeName(prefix) + "/temp/body;\n"
        "  proxy_temp_path " + QFile::encodeName(prefix) + "/temp/proxy;\n"
        "  fastcgi_temp_path " + QFile::encodeName(prefix) + "/temp/fastcgi;\n"
        "  uwsgi_temp_path " + QFile::encodeName(prefix) + "/temp/uwsgi;\n"
        "  scgi_temp_path " + QFile::encodeName(prefix) + "/temp/scgi;\n"
        "  server {\n"
        "    listen 127.0.0.1:" + QByteArray::number(port) + ";\n"
        "    root " + QFile::encodeName(QDir(root).absolutePath()) + ";\n"
        "  }\n"
        "}\n";
    QFile file(m_prefix.filePath(QStringLiteral("nginx.conf")));
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        *error = QStringLiteral("cannot write the nginx configuration");
        return false;
    }
    file.close();
    // nginx's stderr goes to this process's stderr, while its stdout stays with QProcess.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "daemon off;" keeps the master in the foreground, so m_process tracks the master and
    // processId() is its pid.
    m_process.start(program(), {QStringLiteral("-p"), prefix, QStringLiteral("-c"), file.fileName(),
                                QStringLiteral("-g"), QStringLiteral("daemon off;")});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("nginx did not start: ") + m_process.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 5 s. If the process has ended, start tries another port.
    while (clock.elapsed() < 5000) {
        if (m_process.state() != QProcess::Running) {
            *error = QStringLiteral("nginx ended at once (port %1)").arg(port);
            return false;
        }
        if (answers(port)) {
            m_port = port;
            return true;
        }
        QThread::msleep(20);
    }
    // Stops a process that runs but never answered before reporting the failure.
    stop();
    *error = QStringLiteral("nginx does not answer on port %1").arg(port);
    return false;
}

void NginxServer::stop()
{
    // Returns at once for a server never started or already stopped, so the destructor can call it
    // after a failed start.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The master stops its workers on SIGTERM.
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // nginx gets 5 s to exit on SIGTERM, then SIGKILL and up to 2 s more.
    if (!m_process.waitForFinished(5000)) {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(2000);
    }
    // After a stop, baseUrl() shows port 0.
    m_port = 0;
}

QString NginxServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
