// The trace file of starts and stops, "vyws_exit.log" in the root folder, so that a start
// or stop that hangs or fails can be followed.
#pragma once

#include <string>

// Starts the entry that tells why a start failed, when the server can name the reason. It is
// the start's last entry, so a host (vyas) can show it.
constexpr char kStartFailureMark[] = "start failed: ";

// Appends "\r\n[hh:mm:ss.mmm] " and the text; an entry that cannot be written is lost.
void TraceToFile(const char* text);
// Appends kStartFailureMark and the reason (ANSI text).
void TraceStartFailure(const std::string& reason);
