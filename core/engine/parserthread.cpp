#include "core/engine/parserthread.h"

#include "base/htmlparser.h"

TParserThread::TParserThread(QObject *parent)
    : QThread(parent)
{
}

void TParserThread::run()
{
    Done = false;
    Links.clear();
    try {
        THtmlParser parser;
        parser.Mode = Mode == 3 ? 1 : Mode == 4 ? 2 : 0;
        parser.LoadFromData(Stream);
        parser.GetLinks(Links, false);
    } catch (...) {
        // Whatever was found before the failure stays.
    }
    Done = true;
}
