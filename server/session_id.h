// The names of session files: the identifier texts the server makes for new sessions.
#pragma once

// A GUID text as the helper object prints it: 8-4-4-4-12 hexadecimal digits. Only such an
// id is read, written or swept, since the session folder may be shared with other files.
bool IsSessionId(const char* text);
// A temporary file that a session write leaves behind when it is cut short: a session id,
// ".tmp" and six characters.
bool IsSessionTemporaryName(const char* name);
