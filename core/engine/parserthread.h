#pragma once

#include <QByteArray>
#include <QStringList>
#include <QThread>

#include <atomic>

// Runs one parse off the user-interface thread. The creator sets Mode and
// Stream, starts the thread and keeps serving its own events until Done.
class TParserThread : public QThread
{
    Q_OBJECT

public:
    explicit TParserThread(QObject *parent = nullptr);

    int Mode = 1;          // 1 HTML, 3 script, 4 style sheet
    QByteArray Stream;     // the content; implicitly shared, never written
    QStringList Links;     // read by the creator once Done is set
    std::atomic<bool> Done{false};

    // The parse the thread runs, on the calling thread: the links of stream
    // read in mode; a failure keeps what was found before it.
    static QStringList Parse(int mode, const QByteArray &stream);

protected:
    void run() override;
};
