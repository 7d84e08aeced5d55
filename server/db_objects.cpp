/*
 * Makes VyDB connections and statements through the root and keeps each one only as the interface
 * asked for.
 */
#include "server/db_objects.h"

#include <cstdlib>
#include <string>

#include "common/value_conversions.h"

namespace {

// The root hands out plain objects; one that is not of the kind asked for is dropped.
template <class Interface>
sobject<Interface> Taken(IScriptObject* made) {
  // Holding the made object first releases it when it offers no such interface, and the result is
  // then null.
  sobject<IScriptObject> held(made);
  return sobject<Interface>(ContractOf<Interface>(held.get()));
}

}  // namespace

sobject<IConnection> NewConnection(vydb* db, const char* server, const char* database, const char* user,
                                   const char* password) {
  if (db == nullptr) return {};
  sobject<IConnection> connection = Taken<IConnection>(db->CreateConnection());
  if (!connection) return {};
  std::string host = server != nullptr ? server : "";
  const size_t colon = host.rfind(':');
  // The last colon splits off the port: "db1:1433" sets Port to 1433 and the server to "db1". A
  // port that is not a number gives atoi's 0.
  if (colon != std::string::npos) {
    VmDataImpl port(VmInt(std::atoi(host.c_str() + colon + 1)));
    connection->SetProp("Port", port);
    host.resize(colon);
  }
  connection->SetServer(host.c_str());
  connection->SetDatabase(database);
  connection->SetUser(user);
  connection->SetPassword(password);
  return connection;
}

sobject<IStatement> NewStatement(vydb* db) {
  if (db == nullptr) return {};
  return Taken<IStatement>(db->CreateStatement());
}
