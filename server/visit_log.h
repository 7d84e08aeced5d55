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
// Writes the row on a connection of its own; a failure is traced and the request goes on.
// Nothing is written without the VyDB root or while visit logging is off.
void LogVisit(const VisitRecord& record);
