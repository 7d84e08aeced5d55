// Answered requests as rows of the table "tvisit", written when visit logging is on.
#pragma once

#include <cstdint>

#include "common/contracts/vyhttp.h"
#include "common/sstring.h"

struct VisitRecord {
  sstring ip;
  sstring method;
  sstring url;
  sstring agent;
  int32_t responseCode = 0;
  sstring fromUrl;
  sstring description;
};

VisitRecord VisitOf(vyhttp_request* request, const char* text);
// Queues the row for the visit writer (server/visit_writer.h), which stores it, each text cut
// to its column's width (read from the database by the first rows after a start) at a
// character's end, and counts in the daily log, with the reason, a row it cannot store; the
// request goes on at once. Nothing is written without the VyDB root or while visit logging
// is off.
void LogVisit(const VisitRecord& record);
// A start forgets the table's widths and the count of rows not written.
void ForgetVisitTable();
// A stop ends the writer once the rows queued are stored or counted.
void StopVisitLog();
