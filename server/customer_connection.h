// The database connection of the running page: the application's own database, or, when the
// application names a business table, the customer database that the request's "__cc__"
// picks from it. "__cc__" is chosen by the client: it selects a database and authenticates
// no one.
#pragma once

#include "common/contracts/vydb.h"
#include "server/request_context.h"

// Borrowed from the context, which keeps it until the request ends; null when there is none
// (a failed try is not kept, so the next call tries again). Throws "internal error,no
// httpdata" when the calling thread serves no request.
IConnection* GetCurConnection(RequestContext& context);
