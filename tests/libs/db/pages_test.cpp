// Pages that use "connection" and "statement", run through the engine's root and through
// vyrun with libvydb.so beside the engine, against the test server. Without libvybase.so
// beside it vyrun refuses to start (vyrun_test), and a connection without VyBase answers
// "vybase not loaded" (connection_test).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage.h"
#include "tests/libs/db/db_test_support.h"
#include "tests/support/engine_host.h"
#include "tests/support/vyrun_process.h"

using namespace db_test;

namespace {

namespace fs = std::filesystem;

TEST(EnginePages, TheEngineRegistersTheDatabaseClasses) {
  const enginehost::RunResult run = enginehost::CompileAndRun(
      enginehost::Engine(), "@{ echo(typeof(connection), \" \", typeof(statement), \" \", connection.Port); }");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, "Connection Statement 3306");
}

TEST(EnginePages, EachRunHasItsOwnDatabaseClassObjects) {
  // A password a page leaves in the class object must not reach the next page.
  vyscript* engine = enginehost::Engine();
  const enginehost::RunResult first = enginehost::CompileAndRun(
      engine, "@{ connection.Password = \"secret\"; connection.Port = 1; echo(connection.Password, connection.Port); }");
  EXPECT_EQ(first.output, "secret1");
  const enginehost::RunResult second =
      enginehost::CompileAndRun(engine, "@{ echo(\"[\", connection.Password, \"]\", connection.Port); }");
  EXPECT_EQ(second.error, "");
  EXPECT_EQ(second.output, "[]3306");
}

// The page with the server's settings in place of its {{NAME}} marks, as code page 936.
std::string PageFor(const fs::path& page, const std::string& database) {
  std::string text = ReadWholeFile(page);
  const ServerSettings* server = TestServer();
  const std::pair<std::string, std::string> marks[] = {
      {"{{HOST}}", server->host},         {"{{PORT}}", std::to_string(server->port)},
      {"{{USER}}", server->user},         {"{{PASSWORD}}", server->password},
      {"{{DATABASE}}", database},
  };
  for (const auto& [mark, value] : marks) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return platform::Utf8ToAnsi(text);
}

class EnginePagesOnServer : public DbTest {
 protected:
  void RecreateDatabase() {
    Run("DROP DATABASE " + database_);
    Run("CREATE DATABASE " + database_ + " CHARACTER SET gbk");
  }
};

TEST_F(EnginePagesOnServer, PagesInsertBoundRowsAndQueryThem) {
  for (const fs::directory_entry& entry : fs::directory_iterator(DB_PAGES_DIR)) {
    if (entry.path().extension() != ".vyh") continue;
    fs::path expected = entry.path();
    expected.replace_extension(".out");
    const std::string output = ReadWholeFile(expected);
    const std::string page = PageFor(entry.path(), database_);

    RecreateDatabase();
    const enginehost::RunResult run = enginehost::CompileAndRun(enginehost::Engine(), page);
    EXPECT_EQ(platform::AnsiToUtf8(run.error), "") << entry.path();
    EXPECT_EQ(platform::AnsiToUtf8(run.output), output) << entry.path();

    RecreateDatabase();
    TempFolder folder;
    WriteWholeFile(folder / "page.vyh", page);
    const VyrunOutcome vyrun = RunVyrun(folder, {folder / "page.vyh"});
    EXPECT_EQ(vyrun.status, 0) << vyrun.err;
    EXPECT_EQ(vyrun.out, output) << entry.path();
  }
}

// The times page as the server holds what it stored: every time as the page wrote it.
TEST_F(EnginePagesOnServer, TheTimesPageStoresEachTimeAsWritten) {
  TempFolder folder;
  WriteWholeFile(folder / "page.vyh", PageFor(fs::path(DB_PAGES_DIR) / "times.vyh", database_));
  const VyrunOutcome run = RunVyrun(folder, {folder / "page.vyh"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> stored;
  for (const auto& row : Query("SELECT CAST(t AS CHAR) FROM times ORDER BY id")) stored.push_back(row.at(0));
  EXPECT_EQ(stored, (std::vector<std::string>{"00:00:00", "23:00:00", "24:00:00", "255:00:00", "256:00:00",
                                              "300:00:00", "838:59:59", "-838:59:59", "-01:30:00"}));
}

}  // namespace
