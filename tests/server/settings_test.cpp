// "VYAS.cfg" and "mime_types.txt" as a start reads them.
#include <gtest/gtest.h>

#include <string>

#include "tests/server/server_fixture.h"

namespace {

using server_test::TestRoot;

// Config wraps a server body in the nesting Load looks for. For example, Config("port:81") gives
// "config {\n server {\nport:81 }\n}\n".
std::string Config(const std::string& server) { return "config {\n server {\n" + server + " }\n}\n"; }

// Each case writes one configuration into a fresh root and loads it. The last six fields of Case
// have default initializers, so a row names them only when a key changes them.
TEST(Settings, DefaultsAndOverrides) {
  struct Case {
    const char* label;
    std::string config;
    int32_t port;
    bool logging;
    bool visits;
    int32_t ioWorkers;
    int64_t maxFileSize;
    int32_t pageTimeout = kDefaultPageTimeout;
    int32_t pageMemoryMiB = kDefaultPageMemoryMiB;
    int32_t logQueueLines = kDefaultLogQueueLimit;
    int64_t logQueueBytes = kDefaultLogQueueBytes;
    int32_t stopIdleSeconds = 0;
    bool secureCookies = false;
  };
  // The first row puts a server block outside "config", and it is ignored: port stays 80. The
  // second has an empty config body. The third sets only an unrelated key. All three must give the
  // same defaults as a missing key.
  const Case cases[] = {
      {"no config body", "other { server { port:81 } }", 80, true, false, 2, kDefaultMaxFileSize},
      {"no server body", "config { }", 80, true, false, 2, kDefaultMaxFileSize},
      {"missing keys keep their defaults", Config("welcome:hi"), 80, true, false, 2, kDefaultMaxFileSize},
      {"every key", Config("port:8081 enablelog:0 logvisit:1 maxioworker:7 maxfilesize:1000 pagetimeout:5 pagememory:64"
                           " logqueuelimit:50 logqueuebytes:4096 stopidle:6 securecookies:1"),
       8081, false, true, 7, 1000, 5, 64, 50, 4096, 6, true},
      {"no idle time at stop of 0 or less", Config("stopidle:-2 securecookies:0"), 80, true, false, 2,
       kDefaultMaxFileSize},
      {"numbers read as far as they go", Config("port:\" 82x\" enablelog:abc maxioworker:-3"), 82, false,
       false, -3, kDefaultMaxFileSize},
      {"no size limit of 0 or less", Config("maxfilesize:0"), 80, true, false, 2, kDefaultMaxFileSize},
      {"a size limit past 4 GiB", Config("maxfilesize:6000000000"), 80, true, false, 2, 6000000000},
      {"a size limit past 64 bits reads as the largest", Config("maxfilesize:99999999999999999999"), 80, true,
       false, 2, INT64_MAX},
      {"no page time limit of 0 or less", Config("pagetimeout:-4"), 80, true, false, 2, kDefaultMaxFileSize, 0},
      {"no page memory bound of 0 or less", Config("pagememory:0"), 80, true, false, 2, kDefaultMaxFileSize,
       kDefaultPageTimeout, 0},
      {"log queue bounds of 0 or less keep their defaults", Config("logqueuelimit:0 logqueuebytes:-1"), 80, true,
       false, 2, kDefaultMaxFileSize},
  };
  // The rows show how numbers are read. " 82x" gives 82, "abc" gives 0 so logging turns off, and
  // -3 workers is kept as written. A file-size limit of 0 or less falls back to the default. One
  // past 64 bits clamps to INT64_MAX. A page timeout of -4 and a page memory of 0 both give 0. Log
  // queue bounds of 0 or -1 keep their defaults, and stopidle of -2 gives 0.
  for (const Case& c : cases) {
    // A new TestRoot per case means no file from an earlier row can feed this load.
    TestRoot root;
    root.WriteConfig(c.config);
    ASSERT_TRUE(root.Load()) << c.label;
    const ServerSettings& s = root.settings();
    EXPECT_EQ(s.port, c.port) << c.label;
    EXPECT_EQ(s.loggingEnabled, c.logging) << c.label;
    EXPECT_EQ(s.visitLogging, c.visits) << c.label;
    EXPECT_EQ(s.ioWorkers, c.ioWorkers) << c.label;
    // No row sets the logic worker count, so 2 is the value every load gives when the key is
    // absent.
    EXPECT_EQ(s.logicWorkers, 2) << c.label;
    EXPECT_EQ(s.maxFileSize, c.maxFileSize) << c.label;
    EXPECT_EQ(s.pageTimeout, c.pageTimeout) << c.label;
    EXPECT_EQ(s.pageMemoryMiB, c.pageMemoryMiB) << c.label;
    EXPECT_EQ(s.logQueue.lines, c.logQueueLines) << c.label;
    EXPECT_EQ(s.logQueue.bytes, c.logQueueBytes) << c.label;
    EXPECT_EQ(s.stopIdleSeconds, c.stopIdleSeconds) << c.label;
    EXPECT_EQ(s.secureCookies, c.secureCookies) << c.label;
    // Without sessionpath, the session folder is the root's path plus "/session", in every row.
    EXPECT_STREQ(s.sessionFolder.c_str(), (root.path() + "/session").c_str()) << c.label;
  }
}

// Quoted values keep their spaces. The domain list is split on ';', and empty pieces are dropped,
// so "a.example;;b.example;" gives two domains. The visitdb block is read here only because
// logvisit:1 is set.
TEST(Settings, TextsDomainsAndTheVisitDatabase) {
  TestRoot root;
  root.WriteConfig(Config(R"(welcome:"hello there" sessiontimeout:30 logpath:/tmp/vylogs
    sessionpath:sess domain:"a.example;;b.example;" logvisit:1 bindaddress:"10.0.0.11"
    visitdb { server:127.0.0.1 db:visits user:vy password:secret })"));
  ASSERT_TRUE(root.Load());
  const ServerSettings& s = root.settings();
  EXPECT_STREQ(s.welcome.c_str(), "hello there");
  EXPECT_EQ(s.sessionTimeout, 30);
  EXPECT_STREQ(s.logFolder.c_str(), "/tmp/vylogs");
  EXPECT_STREQ(s.bindAddress.c_str(), "10.0.0.11");
  // GetSessionPath is global and set by Load, so it reports the folder of this root's load.
  EXPECT_STREQ(s.sessionFolder.c_str(), "sess");  // used as written
  EXPECT_STREQ(GetSessionPath().c_str(), "sess");
  ASSERT_EQ(s.domains.size(), 2u);
  EXPECT_STREQ(s.domains[0].c_str(), "a.example");
  EXPECT_STREQ(s.domains[1].c_str(), "b.example");
  EXPECT_STREQ(s.visitServer.c_str(), "127.0.0.1");
  EXPECT_STREQ(s.visitDatabase.c_str(), "visits");
  EXPECT_STREQ(s.visitUser.c_str(), "vy");
  EXPECT_STREQ(s.visitPassword.c_str(), "secret");
}

// Without logvisit:1 the visitdb block is skipped, so its server stays empty even though the block
// is present.
TEST(Settings, VisitDatabaseIsReadOnlyWithVisitLogging) {
  TestRoot root;
  root.WriteConfig(Config("visitdb { server:db }"));
  ASSERT_TRUE(root.Load());
  EXPECT_TRUE(root.settings().visitServer.empty());
}

// A second Load of the same file must not append. Domains, applications (one per vd block) and
// mime types keep counts of 2, 2 and 4.
TEST(Settings, EachLoadStartsFromTheDefaults) {
  TestRoot root;
  root.WriteConfig("config { server { port:81 logvisit:1 domain:a;b } vd { name:x } vd { name:y } }");
  ASSERT_TRUE(root.Load());
  ASSERT_TRUE(root.Load());
  EXPECT_EQ(root.settings().domains.size(), 2u);
  EXPECT_EQ(root.settings().applications.size(), 2u);
  EXPECT_EQ(root.settings().mimeTypes.size(), 4u);

  // A config with no server block resets the port, visit logging and domains to their defaults
  // instead of keeping the earlier values.
  root.WriteConfig("config { vd { name:x } }");
  ASSERT_TRUE(root.Load());
  EXPECT_EQ(root.settings().port, 80);
  EXPECT_FALSE(root.settings().visitLogging);
  EXPECT_TRUE(root.settings().domains.empty());
  EXPECT_EQ(root.settings().applications.size(), 1u);
}

// Either file missing makes Load return false. For the mime table, the reason is also written to
// vyws_exit.log in the root.
TEST(Settings, MissingFilesFailTheLoad) {
  {
    TestRoot root;
    EXPECT_FALSE(root.Load()) << "no VYAS.cfg";
  }
  {
    TestRoot root;
    root.WriteConfig("config { }");
    std::filesystem::remove(root / "mime_types.txt");
    EXPECT_FALSE(root.Load());
    EXPECT_NE(ReadWholeFile(root / "vyws_exit.log").find("Load mimes failed..."), std::string::npos);
  }
}

// The sweep reads one shared setting that each Load overwrites. The second root's default folder
// replaces the first root's "/one", even though the first root still exists.
TEST(Settings, TheSessionSweepReadsTheFolderOfTheLastLoad) {
  TestRoot first;
  first.WriteConfig(Config("sessionpath:" + first.path() + "/one"));
  ASSERT_TRUE(first.Load());
  TestRoot second;
  second.WriteConfig("config { }");
  ASSERT_TRUE(second.Load());
  sstring folder;
  EXPECT_TRUE(ReadSweepSettings(&folder));
  EXPECT_STREQ(folder.c_str(), (second.path() + "/session").c_str());
}

// Missing folders are created, nested ones included ("s/t"). With enablelog:0 no log folder is
// made, but the session folder still is.
TEST(Settings, TheSessionAndLogFoldersAreCreated) {
  TestRoot root;
  root.WriteConfig(Config("sessionpath:" + root.path() + "/s/t logpath:" + root.path() + "/l"));
  ASSERT_TRUE(root.Load());
  EXPECT_TRUE(std::filesystem::is_directory(root / "s/t"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "l"));

  TestRoot quiet;
  quiet.WriteConfig(Config("enablelog:0"));
  ASSERT_TRUE(quiet.Load());
  EXPECT_TRUE(std::filesystem::is_directory(quiet / "session"));
  EXPECT_FALSE(std::filesystem::exists(quiet / "logs")) << "no log, no log folder";
}

// A plain file named "file" means "file/logs" cannot become a folder. The load fails, and "Init
// log..." in the exit log says where.
TEST(Settings, ALogFolderThatCannotBeMadeFailsTheLoad) {
  TestRoot root;
  root.Write("file", "");
  root.WriteConfig(Config("logpath:" + root.path() + "/file/logs"));
  EXPECT_FALSE(root.Load());
  EXPECT_NE(ReadWholeFile(root / "vyws_exit.log").find("Init log..."), std::string::npos);
}

// Only lines of the form extension, tab, type are kept. The "#" line, the line without a tab, the
// line with an empty extension and the line with an empty type are all skipped.
TEST(MimeTypes, LinesCommentsAndLineEnds) {
  TestRoot root;
  root.WriteConfig("config { }");
  root.Write("mime_types.txt",
             "# comment\ttext/x\n"
             "txt\ttext/plain\r\n"     // Windows line end: the CR is dropped
             "JPG\timage/jpeg\n"       // upper case is never looked up
             "notab\n"
             "\tno/extension\n"
             "empty\t\n"
             "z%s\ttext/%s; charset=x\n"
             "html\ttext/html\n"        // out of order: sorted after loading
             "last\tno/linefeed");
  ASSERT_TRUE(root.Load());
  const auto& table = root.settings().mimeTypes;
  const struct {
    const char* extension;
    const char* type;
  } cases[] = {
      {"txt", "text/plain"}, {"html", "text/html"}, {"jpg", "text/plain"}, {"JPG", "image/jpeg"},
      {"notab", "text/plain"}, {"", "text/plain"}, {"empty", "text/plain"}, {"last", "text/plain"},
      {"z%s", "text/%s; charset=x"}, {"unknown", "text/plain"}, {"#", "text/plain"},
  };
  // Lookup is case-sensitive: "jpg" misses "JPG". Every miss, including "", "#" and "unknown",
  // falls back to "text/plain". A type holding %s is returned verbatim.
  for (const auto& c : cases) EXPECT_STREQ(GetMimeType(table, c.extension), c.type) << c.extension;
  EXPECT_STREQ(GetMimeType(table, nullptr), "text/plain");
  // Four entries survive: txt, JPG, z%s and html. The last line, which has no line feed, is not
  // kept, so "last" also falls back.
  EXPECT_EQ(table.size(), 4u);
}

}  // namespace
