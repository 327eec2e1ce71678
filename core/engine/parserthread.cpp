/*
 * Finds the links in a stream, either on the caller's thread through Parse or in run, which sets
 * Done only after Links is filled so the creator never reads a half-written list.
 */
#include "core/engine/parserthread.h"

#include "base/htmlparser.h"

TParserThread::TParserThread(QObject *parent)
    : QThread(parent)
{
}

QStringList TParserThread::Parse(int mode, const QByteArray &stream)
{
    QStringList links;
    try {
        THtmlParser parser;
        // Thread modes 3 and 4 become parser modes 1 and 2; mode 1 and any other value become 0.
        parser.Mode = mode == 3 ? 1 : mode == 4 ? 2 : 0;
        parser.LoadFromData(stream);
        parser.GetLinks(links, false);
    } catch (...) {
        // Whatever was found before the failure stays.
    }
    return links;
}

void TParserThread::run()
{
    Done = false;
    Links = Parse(Mode, Stream);
    Done = true;
}
