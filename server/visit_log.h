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
// Writes the row on a connection of its own, each text cut to its column's width (read from
// the database by the first visit after a start) at a character's end. A row that still
// fails is counted, with the reason, in the daily log, and the request goes on. Nothing is
// written without the VyDB root or while visit logging is off.
void LogVisit(const VisitRecord& record);
// A start forgets the table's widths and the count of rows not written.
void ForgetVisitTable();
