// A database of one test on the private MariaDB of the test command (VYDB_TEST_*), reached
// through the VyDB library as the server reaches it, dropped when the test ends.
#pragma once

#include <string>
#include <vector>

#include "common/contracts/vydb.h"
#include "common/counted.h"

namespace server_test {

// A MariaDB server and the account the tests use on it.
struct DatabaseServer {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  // "host:port", as the server's settings name it.
  std::string Text() const { return host + ":" + std::to_string(port); }
};

class TestDatabase {
 public:
  // False when the test command started no database server.
  static bool Available();
  // "host:port" of the test server, as the server's settings name it.
  static std::string ServerText();
  static std::string User();
  static std::string Password();
  // The VyDB root loaded from the build.
  static vydb* Root();

  // The test command's server.
  static DatabaseServer CommandServer();

  explicit TestDatabase(const std::string& name, DatabaseServer server = CommandServer());
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return name_; }
  // Runs each ";"-ended statement of the file in this database.
  void RunFile(const std::string& path);
  void Run(const std::string& sql);
  // Every row, each column as text.
  std::vector<std::vector<std::string>> Rows(const std::string& sql);

 private:
  sobject<IConnection> Connect(const std::string& database);

  DatabaseServer server_;
  std::string name_;
  sobject<IConnection> connection_;
};

}  // namespace server_test
