// The one daily log of the running server, reached by the event callback and the script
// object "log" on any thread while a stop may be taking it away.
#pragma once

#include <cstdint>
#include <memory>

#include "server/daily_log.h"

// Null while the server does not run with logging enabled.
std::shared_ptr<CLog> ServerLog();
// Starts a log in the folder and makes it the server's; false when its writer cannot start.
bool StartServerLog(const char* folder, LogQueueLimit queueLimit);
// Stops the server's log after writing what it can and forgets it; false when there was none.
bool StopServerLog();
// Queues the text when the settings enable logging and a log runs; dropped otherwise.
void WriteServerLog(const char* text, int32_t level);
