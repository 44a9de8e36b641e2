// The HTTP download command: one HTTP/1.0 GET whose response body is stored in a
// local file.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

// Fetches `path` from `host` on `port` (truncated, low 16 bits) into `file`. The body
// goes to a new file beside it (files/text_file_io.h: on the handheld beside an
// existing file whose name differs only in case), which replaces it only when the
// server has ended the transfer by closing the connection after a complete header with
// a 2xx status and at least the body its Content-Length promised: then 1. Any failure
// (an error status or redirection among them) answers 0 and leaves an existing file as
// it was. A file that cannot be made does not stop the transfer: the body is read and
// dropped, and the answer is the transfer's. The main thread waits until the transfer
// has ended.
double DownloadHttpFile(const RuntimeString& host, const RuntimeString& path, double port, const RuntimeString& file);

// How long a download waits for the next bytes before it gives up (30 s unless set).
void SetDownloadInactivityLimit(int milliseconds);
// How long one download may take in all before it gives up (300 s unless set).
void SetDownloadTimeLimit(int milliseconds);

}  // namespace corvane
