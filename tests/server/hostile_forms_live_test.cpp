// Forms a visitor builds to cost vyas more than their size: many fields, listed through
// vo, its record, JSON and a table's Add, and field names chosen to share the slots of a
// Map. The server's CPU time for them grows with the fields as for any fields; the figures
// themselves come from scripts/bench-forms.py.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/server/live_server.h"
#include "tests/server/test_database.h"
#include "tests/server/vyas_process.h"

namespace {

using http_test::BodyOf;
using server_test::Fetch;
using server_test::FreePort;
using server_test::RootFolder;
using server_test::StatusLine;
using server_test::TestDatabase;
using server_test::VyasProcess;

const std::string kMark = "\xEF\xBB\xBF";

class FormSite : public testing::Test {
 protected:
  void SetUp() override {
    std::string database;
    if (TestDatabase::Available()) {
      db_ = std::make_unique<TestDatabase>("hostile_forms");
      db_->Run("create table notes (id int auto_increment primary key, f0 varchar(10))");
      database = " serveraddr:\"" + TestDatabase::ServerText() + "\" database:" + db_->name() + " dbuser:\"" +
                 TestDatabase::User() + "\" dbpass:\"" + TestDatabase::Password() + "\"";
    }
    root_.WriteConfig("config {\n server { port:" + std::to_string(port_) + " }\n vd { path:" + (root_ / "www") +
                      " files { 1:vyh }" + database + " }\n}\n");
    root_.Write("www/json_vo.vyh", "@{ echo(string.Length(tool.ConvertToJson(vo)) > 0); }");
    root_.Write("www/json_ao.vyh", "@{ var r = vo.ao(); echo(r.GetMemberVarCount(), string.Length(tool.ConvertToJson(r)) > 0); }");
    root_.Write("www/dao_add.vyh", "@{ try dao.notes.Add(vo.ao()); catch (var e) echo(\"refused\"); end }");
    root_.Write("www/map.vyh",
                "@{ var m = map.Create(); var n = vo.GetMemberVarCount(); var i;\n"
                "for (i = 0; i < n; i++) m[vo.GetMemberVar(i)] = i; end echo(m.Count); }");
    vyas_ = std::make_unique<VyasProcess>(std::vector<std::string>{root_.path()});
    ASSERT_TRUE(vyas_->WaitForOutput("http://")) << vyas_->err();
  }
  void TearDown() override {
    if (!vyas_) return;
    vyas_->Signal(SIGTERM);
    EXPECT_EQ(vyas_->Wait(), 0) << vyas_->err();
  }

  // The CPU time the server's threads have run so far, in nanoseconds (the scheduler's own
  // count, finer than clock ticks), once they stopped running: a worker frees what a request
  // made after its answer went out.
  int64_t SettledNanoseconds() const {
    int64_t last = -1;
    for (int i = 0; i < 1000; ++i) {
      int64_t total = 0;
      for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(vyas_->pid()) + "/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        int64_t ran = 0;
        if (schedstat >> ran) total += ran;
      }
      if (total == last) break;
      last = total;
      usleep(20000);
    }
    return last;
  }

  // The page's output for the form; *spent becomes the least CPU time the server spent on it
  // so far: a busy machine can only add to it.
  std::string Post(const std::string& page, const std::string& form, int64_t* spent) {
    const std::string request = "POST /" + page + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded"
                                "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
    const int64_t before = SettledNanoseconds();
    const std::string response = Fetch(port_, request);
    *spent = std::min(*spent, SettledNanoseconds() - before);
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << page;
    const std::string body = BodyOf(response);
    return body.compare(0, kMark.size(), kMark) == 0 ? body.substr(kMark.size()) : body;
  }

  struct Costs {
    int64_t first = INT64_MAX;
    int64_t second = INT64_MAX;
  };
  // The server's least CPU time for one post of each form, of three taken in turns so that a
  // change in the machine's load meets both alike; each answer as given.
  Costs InTurns(const std::string& page, const std::string& first, const std::string& firstAnswer,
                const std::string& second, const std::string& secondAnswer) {
    Costs costs;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Post(page, first, &costs.first), firstAnswer);
      EXPECT_EQ(Post(page, second, &costs.second), secondAnswer);
    }
    return costs;
  }

  RootFolder root_;
  int port_ = FreePort();
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<VyasProcess> vyas_;
};

std::string Fields(int count) {
  std::string form;
  for (int i = 0; i < count; ++i) form += (i ? "&f" : "f") + std::to_string(i) + "=v";
  return form;
}

// Twenty times the fields cost less than 8 x 20 times the time: the growth is linear, with
// room for a loaded machine, where a walk over the fields for each field costs 400 times.
TEST_F(FormSite, ListingManyFieldsGrowsLinearly) {
  struct {
    const char* page;
    std::string small;  // the answer for 5,000 fields
    std::string large;  // for 100,000
    bool needsDatabase;
  } cases[] = {
      {"json_vo.vyh", "1", "1", false},
      {"json_ao.vyh", "50001", "1000001", false},
      {"dao_add.vyh", "refused", "refused", true},
  };
  const std::string small = Fields(5000);
  const std::string large = Fields(100000);
  for (const auto& c : cases) {
    if (c.needsDatabase && !db_) continue;
    SCOPED_TRACE(c.page);
    const Costs costs = InTurns(c.page, small, c.small, large, c.large);
    EXPECT_LT(costs.second, 8 * 20 * costs.first) << costs.first / 1000 << " us for 5,000 fields";
  }
}

// Undoes the finaliser of the hash that Map keys had before their hash was keyed, so that
// 8-byte names can be chosen whose hashes share their top bits, the bits that pick a slot.
uint64_t UndoShift(uint64_t x, int shift) {
  uint64_t undone = x;
  for (int i = 0; i <= 64 / shift; ++i) undone = x ^ (undone >> shift);
  return undone;
}

uint64_t Inverse(uint64_t odd) {
  uint64_t x = odd;  // right in 3 bits; each step doubles them
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}

std::string KeyOfOldHash(uint64_t hash) {
  uint64_t h = UndoShift(hash, 31) * Inverse(0x94D049BB133111EBu);
  h = UndoShift(h, 27) * Inverse(0xBF58476D1CE4E5B9u);
  h = UndoShift(h, 31);
  const uint64_t head = h ^ (8 * 0x9E3779B97F4A7C15u) ^ 0x8080808080808080u;
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(head >> (56 - 8 * i));
  return key;
}

// Names are kept as sent, lower-cased, and end at a zero byte, "&" or "=".
bool Usable(const std::string& key) {
  for (const unsigned char c : key) {
    if (c == 0 || c == '&' || c == '=' || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

std::string Names(int count, bool chosen) {
  std::mt19937_64 random(7);
  std::set<std::string> seen;
  std::string form;
  for (uint64_t hash = 1; static_cast<int>(seen.size()) < count; ++hash) {
    const std::string key = chosen ? KeyOfOldHash(hash) : KeyOfOldHash(random());
    if (!Usable(key) || !seen.insert(key).second) continue;
    form += (form.empty() ? "" : "&") + key + "=";
  }
  return form;
}

TEST_F(FormSite, NamesChosenToCollideInAMapCostWhatRandomNamesCost) {
  constexpr int kNames = 50000;
  const std::string count = std::to_string(kNames);
  const Costs costs = InTurns("map.vyh", Names(kNames, false), count, Names(kNames, true), count);
  EXPECT_LT(costs.second, 4 * costs.first) << costs.first / 1000 << " us for random names";
}

// A form body's fields are parsed for the page that reads them, within its memory bound,
// and for no one else: a page of 8 MiB cannot read a form of 500,000 fields, while a page
// that reads no field and a static file answer as ever.
TEST(FormBody, ParsedOnlyForThePageThatReadsItWithinItsBound) {
  RootFolder root;
  const int port = FreePort();
  root.WriteConfig("config {\n server { port:" + std::to_string(port) + " pagememory:8 logpath:" + (root / "logs") +
                   " }\n vd { path:" + (root / "www") + " files { 1:vyh 2:txt } }\n}\n");
  root.Write("www/read.vyh", "@{ echo(vo.k1); }");
  root.Write("www/plain.vyh", "@{ echo(\"plain\"); }");
  root.Write("www/a.txt", "static");
  const std::string form = Fields(500000);
  const auto post = [&](const std::string& target, const std::string& body) {
    return BodyOf(Fetch(port, "POST " + target + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded"
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  };
  {
    VyasProcess vyas({root.path()});
    ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
    EXPECT_EQ(post("/read.vyh", "f1=a&k1=small").rfind(kMark + "small", 0), 0u) << "a small form is read";
    EXPECT_EQ(post("/read.vyh", form).rfind(kMark + "Exception! code:[1] desc:[out of memory]", 0), 0u);
    EXPECT_EQ(post("/plain.vyh", form), kMark + "plain");
    EXPECT_EQ(post("/a.txt", form), "static");
    vyas.Signal(SIGTERM);
    EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  }
  EXPECT_NE(root.FilesText("logs").find("<error> page memory limit exceeded: /read.vyh"), std::string::npos);
}

}  // namespace
