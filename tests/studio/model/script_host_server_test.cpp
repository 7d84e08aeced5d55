// The VYAS server run inside the studio: pages it serves write to the studio's log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script_host_fixture.h"
#include "tests/support/loopback_client.h"

namespace {

TEST(ScriptHostServer, APageRunByTheLocalServerLogsToTheStudioQueue) {
  ProgramFolder program({"libvybase.so", "libvyws.so", "libvyscript.so"});
  const int port = http_test::FreePort();
  // The program folder is the server's root folder.
  std::filesystem::copy_file(SamplePath("vyas/mime_types.txt"), program / "mime_types.txt");
  WriteWholeFile(program / "VYAS.cfg", "config {\n server { port:" + std::to_string(port) + " }\n vd { path:" +
                                           (program / "www") + " files { 1:vyh } }\n}\n");
  std::filesystem::create_directory(program / "www");
  WriteWholeFile(program / "www/log.vyh",
                 "@{ log.Infor(\"first\", 2); log.Warning(\"careful\"); log.Error(\"broken\"); echo(\"done\"); }");

  ScriptHost host;
  host.LoadScriptModulesFrom(program.Path().c_str());
  ASSERT_TRUE(host.GetServer());
  ASSERT_EQ(host.GetServer()->Start(), 1);
  const std::string response = http_test::Fetch(port, http_test::Get("/log.vyh"));
  // Stopped before the libraries unload, as the studio does at exit.
  host.UnloadScriptModules();

  EXPECT_EQ(http_test::StatusLine(response), "HTTP/1.1 200 OK");
  EXPECT_EQ(http_test::BodyOf(response), "\xEF\xBB\xBF" "done");
  std::vector<std::string> lines;
  for (const sstring& line : host.GetLog()->Drain()) lines.push_back(line.c_str());
  EXPECT_EQ(lines, (std::vector<std::string>{"<infor> first", "<infor> 2", "<warning> careful", "<error> broken"}));
}

}  // namespace
