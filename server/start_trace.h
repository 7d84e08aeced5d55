// The trace file of starts and stops, "vyws_exit.log" in the root folder, so that a start
// or stop that hangs or fails can be followed.
#pragma once

// Appends "\r\n[hh:mm:ss.mmm] " and the text; an entry that cannot be written is lost.
void TraceToFile(const char* text);
