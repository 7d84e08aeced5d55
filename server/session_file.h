// Session files: one configuration body per file, named by the session id. Only a regular
// file is a session: anything else at the name (a FIFO, a device, a folder, a symbolic link)
// is neither read nor touched, and nothing waits on it.
#pragma once

#include "common/counted.h"
#include "common/script_object.h"
#include "common/sconfig.h"

// False when the file cannot be read or is no session file. A file without a body gives an
// empty holder. Read within the page's memory bound: a file it cannot hold fails with the
// page's "out of memory", before it is read or while it is parsed.
bool ReadSessionFile(const char* path, sobject<SConfig::SBody>* body);

// A session file step that failed gives errno, or kPastPageBound when the page is past its
// memory bound; 0 when it did what was asked.
constexpr int kPastPageBound = -1;
// "page memory limit exceeded", or the system's text of the errno.
const char* SessionErrorText(int error);

// Replaces the file through a temporary one, readable only by the server, its text written
// piece by piece; without a body the file is empty. A page past its bound leaves the file as
// it was.
int WriteSessionFile(const char* path, const SConfig::SBody* body);
// Writes the first byte back (one zero byte into an empty file) so that the file's time
// records the visit. A file that is gone, or that is no regular file now, is left alone and
// is no failure.
int TouchSessionFile(const char* path);
