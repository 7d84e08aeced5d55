// Every address of a page on vyas as a user runs it: spellings of its path, letter cases of
// its extension and its other extension all run the page's source as it is now, while the
// server runs and after a restart, and all of them together cost one compiled module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/server/page_root.h"
#include "tests/server/process_memory.h"
#include "tests/server/vyas_process.h"

namespace {

using http_test::BodyOf;
using server_test::kMiB;
using server_test::kSizesTell;
using server_test::PageRoot;
using server_test::ProcessBytes;
using server_test::StatusLine;
using server_test::VyasProcess;
using server_test::WrongAnswers;

const std::string kMark = "\xEF\xBB\xBF";

// A distinct spelling of "/p.vyh" per number below 10,240: "./" or "/" for each of ten bits,
// then one of the eight letter cases of the extension.
std::string SpellingOf(int number) {
  std::string path = "/";
  for (int bit = 0; bit < 10; ++bit) path += (number >> bit & 1) != 0 ? "./" : "/";
  std::string extension = "vyh";
  for (int bit = 0; bit < 3; ++bit) {
    if ((number >> (10 + bit) & 1) != 0) extension[bit] = static_cast<char>(extension[bit] - 'a' + 'A');
  }
  return path + "p." + extension;
}

TEST(PageAddressesLive, TenThousandSpellingsOfAPageCostWhatOneDoes) {
  PageRoot root;
  root.Write("www/p.vyh", "@{ echo(\"one\"); }");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  const std::string body = kMark + "one";
  // The allocator settles on what serving the page takes before the spellings are measured.
  ASSERT_EQ(WrongAnswers(root.port(), std::vector<std::pair<std::string, std::string>>(2000, {"/p.vyh", body}),
                         vyas.WhileRunning()), 0);
  const int64_t one = ProcessBytes(vyas.pid(), "VmRSS");
  std::vector<std::pair<std::string, std::string>> spellings;
  for (int i = 0; i < 10000; ++i) spellings.emplace_back(SpellingOf(i * 7 % 10240), body);
  EXPECT_EQ(WrongAnswers(root.port(), spellings, vyas.WhileRunning()), 0);
  const int64_t all = ProcessBytes(vyas.pid(), "VmRSS");
  // A module per spelling took some 6 KiB each: 60 MiB here.
  if (kSizesTell) {
    EXPECT_LE(all - one, 6 * kMiB) << one / kMiB << " MiB after one spelling";
  }
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

// Each address asked first after an edit of the source, before the exact one: never the
// old compiled page, while the server runs or after a restart; also for a source whose
// extension is not in lower case.
TEST(PageAddressesLive, EveryAddressRunsTheSourceAsItIsNow) {
  const struct {
    const char* source;
    std::vector<std::string> addresses;
  } pages[] = {
      {"p.vyh", {"/p.VYH", "/p.Vyh", "/p.vYh", "/p.aspx", "/p.ASPX", "/./p.aspx", "//p.VYH", "/p.vyh"}},
      {"Q.VYH", {"/Q.vyh", "/Q.aspx", "/Q.Vyh", "/Q.VYH"}},
  };
  for (const auto& page : pages) {
    PageRoot root;
    int edits = 0;
    // A text of its own, each a byte longer than the last.
    const auto edit = [&] {
      ++edits;
      const std::string text(static_cast<size_t>(edits), static_cast<char>('a' + edits % 26));
      root.Write(std::string("www/") + page.source, "@{ echo(\"" + text + "\"); }");
      return kMark + text;
    };
    std::string expected = edit();
    {
      VyasProcess vyas({root.path()});
      ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
      ASSERT_EQ(BodyOf(root.Get(std::string("/") + page.source)), expected) << "compiled once";
      for (const std::string& address : page.addresses) {
        expected = edit();
        const std::string answer = root.Get(address);
        EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK") << address;
        EXPECT_EQ(BodyOf(answer), expected) << address << ", while running";
      }
      vyas.Signal(SIGTERM);
      ASSERT_EQ(vyas.Wait(), 0) << vyas.err();
    }
    for (const std::string& address : page.addresses) {
      expected = edit();
      VyasProcess vyas({root.path()});
      ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
      EXPECT_EQ(BodyOf(root.Get(address)), expected) << address << ", after a restart";
      vyas.Signal(SIGTERM);
      ASSERT_EQ(vyas.Wait(), 0) << vyas.err();
    }
  }
}

// A page deployed as its compiled file alone runs it under every address until a source
// appears beside it, whatever the letter case of the source's extension.
TEST(PageAddressesLive, ASourceAppearingBesideACompiledPageTakesOver) {
  PageRoot root;
  root.Write("www/r.vyh", "@{ echo(\"deployed\"); }");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  ASSERT_EQ(BodyOf(root.Get("/r.vyh")), kMark + "deployed");
  std::filesystem::remove(root / "www/r.vyh");
  for (const char* address : {"/r.vyh", "/r.ASPX", "/r.Vyh"}) {
    EXPECT_EQ(BodyOf(root.Get(address)), kMark + "deployed") << address << ", from the compiled page alone";
  }
  root.Write("www/r.vYh", "@{ echo(\"source\"); }");
  for (const char* address : {"/r.vyh", "/r.ASPX", "/r.vYh"}) {
    EXPECT_EQ(BodyOf(root.Get(address)), kMark + "source") << address << ", once a source is there";
  }
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

}  // namespace
