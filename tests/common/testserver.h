#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

// One of the Python servers of tests/servers/, run on 127.0.0.1 for the
// life of the object. The server prints the port it picked on its first line.
class TestServer
{
public:
    TestServer() = default;
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // script: a file name under tests/servers/; arguments follow it.
    bool start(const QString &script, const QStringList &arguments = {});
    void stop();

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" and the like.
    QString baseUrl(const QString &scheme) const;
    // What an HTTP server was asked so far, one JSON object a request, from
    // its "/log" page; empty when it does not answer.
    QList<QJsonObject> serverLog() const;
    // The parts of path asked for since the first skip entries of the log,
    // as start and length in file order; a request without a closed range
    // counts as the whole file (start 0, length -1).
    QList<QPair<qint64, qint64>> askedRanges(const QString &path, qsizetype skip = 0) const;
    // The body http_server.py sends with every well-formed hostile answer.
    static QByteArray hostileBody();

private:
    QProcess m_process;
    quint16 m_port = 0;
};
