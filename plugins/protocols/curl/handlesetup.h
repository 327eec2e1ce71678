#pragma once

#include <curl/curl.h>

struct CurlSegment;
struct CurlTransferState;

// The options of one try of one part of a transfer: the address, the
// time-outs, the login and proxy, the FTP commands, the cookies and the
// range. The worker's own callbacks are set by the worker.
namespace CurlHandleSetup {

// Sets them on easy, fresh or reset, for segment of state; the segment
// keeps the FTP commands asked and whether a range was.
void apply(CURL *easy, const CurlTransferState &state, CurlSegment &segment);

} // namespace CurlHandleSetup
