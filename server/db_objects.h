// Connections and statements made through the VyDB root, taken by what they are.
#pragma once

#include "common/contracts/vydb.h"
#include "common/counted.h"

// A connection, set but not opened. A server "host:port" sets the port too. Null without
// the root, or when memory runs out.
sobject<IConnection> NewConnection(vydb* db, const char* server, const char* database, const char* user,
                                   const char* password);
// A new statement; null without the root, or when memory runs out.
sobject<IStatement> NewStatement(vydb* db);
