#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// nginx serving one folder on 127.0.0.1 for the life of the object, with a
// configuration of its own in a temporary prefix; stopped by its pid.
class NginxServer
{
public:
    NginxServer() = default;
    ~NginxServer();
    NginxServer(const NginxServer &) = delete;
    NginxServer &operator=(const NginxServer &) = delete;

    // The nginx program, or an empty text when it is not installed.
    static QString program();

    // Serves root with that many worker processes; false with error set
    // when nginx is missing or does not answer.
    bool start(const QString &root, int workers, QString *error);
    void stop();

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;

private:
    bool launch(const QString &root, int workers, quint16 port, QString *error);

    QTemporaryDir m_prefix;
    QProcess m_process;
    quint16 m_port = 0;
};
