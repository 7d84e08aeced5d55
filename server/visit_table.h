// The table "tvisit" as the visit writer fills it: the widths of its text columns, the
// texts made storable, and one row's insert.
#pragma once

#include <array>
#include <cstdint>

#include "common/contracts/vydb.h"
#include "common/sstring.h"
#include "server/visit_log.h"

// Each text column's width in characters; none (-1) where the table does not say.
using VisitColumnWidths = std::array<int64_t, 6>;
VisitColumnWidths NoVisitWidths();
// Read from the database; throws what VyDB throws.
VisitColumnWidths ReadVisitWidths(vydb* db, IConnection& connection);

// Inserts the record as one row on the connection, each text made storable and cut to its
// column at a character's end. Throws what VyDB throws.
void InsertVisitRow(vydb* db, IConnection& connection, const VisitRecord& record, const VisitColumnWidths& widths);

// The request of a visit as the daily log names it: "(GET /url from 1.2.3.4)", the URL cut
// after its first 100 characters.
sstring VisitRequestText(const VisitRecord& record);
