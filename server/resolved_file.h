// What the path converter saw of the file it resolved a request to, kept on the calling
// thread for the handler that runs next, so that a static answer looks at the file once.
// Good only for that request and path: any later resolve on the thread replaces it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "common/contracts/vyhttp.h"

enum class PathKind { kNothing, kFile, kFolder };

// What exists at the path; remembers what for the request.
PathKind LookForRequest(const vyhttp_request* request, const char* ansiPath);
// Forgets what the thread remembered, before a resolve that may end without a file.
void ForgetResolvedFile();
// What was seen of the path for this request on this thread; false when nothing was, and
// the caller looks itself. Handed out once. Only for a handler that runs right after the
// request's own resolve on the same thread, as the quick one does.
bool TakeResolvedFile(const vyhttp_request* request, const char* ansiPath, struct stat* info);
// The file system path of what TakeResolvedFile last handed out on this thread, good until
// the thread's next resolve.
const std::string& TakenSystemPath();
