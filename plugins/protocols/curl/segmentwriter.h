#pragma once

#include "problem.h"

#include <QtGlobal>

#include <optional>

struct CurlSegment;
struct CurlTransferState;

// Where the data of a transfer's parts goes: into memory for content kept
// there, else into the transfer's file at each part's place, held back in
// small blocks and written in large ones. A fresh copy over an existing file
// goes to a file beside it that replaces it once whole. Runs in the worker
// thread; a write that fails leaves its reason in the part.
class CurlSegmentWriter
{
public:
    // Takes count bytes the part received; false when they could not be
    // kept (the part says why).
    static bool store(CurlSegment *segment, const char *data, qint64 count);
    // Writes what the part holds back.
    static bool flush(CurlSegment *segment);

    static bool openFile(CurlTransferState *state);
    static void closeFile(CurlTransferState *state);
    // Gives up a copy written beside the file: the old file stays, and
    // nothing of the new copy can be resumed into it.
    static void abandonStaging(CurlTransferState *state);
    // Closes the file of a transfer that ended. When it ended whole (done),
    // the file must hold the size the transfer came to, and a copy written
    // beside the old file takes its place; the failure when not. onDisk:
    // the size of the file as it was closed, -1 when unknown.
    static std::optional<CurlProblem> finish(CurlTransferState *state, bool done, qint64 *onDisk);

private:
    // Writes the held-back data and then extra at the part's position.
    static bool writeOut(CurlSegment *segment, const char *extra, qint64 extraLength);
    static void dropStaging(CurlTransferState *state);
    static std::optional<CurlProblem> commitStaging(CurlTransferState *state);
};
