// The script-page handler called directly, for what a client cannot bring about: the
// compiled file that cannot be written, a page that vanished after its URL was resolved,
// a missing engine, and the request slot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/script_string_impl.h"
#include "http/socket_request.h"
#include "server/compiled_page.h"
#include "server/request_slot.h"
#include "common/script_object_impl.h"
#include "server/script_objects.h"
#include "server/server_log.h"
#include "platform/ole_date.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"
#include "tests/server/library_roots.h"
#include "tests/server/server_fixture.h"
#include "tests/server/test_database.h"
#include "tests/support/engine_host.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

struct Page {
  int32_t status = 0;
  std::string body;
  std::string length;
};

// Tells a page whether the request slot holds the request it runs for.
class SlotProbe : public ScriptObjectBase<IScriptObject> {
 public:
  _vm_data* GetProp(_vm_data* out, const char*) override {
    *out = VmInt(CurrentRequest() != nullptr && CurrentRequest() == expected ? 1 : 0);
    return out;
  }
  vyhttp_request* expected = nullptr;
};

class ScriptPageHandler : public server_test::PageServer {
 protected:
  // Handles "GET" of the file as the resolver would have left it.
  Page Handle(const std::string& name, const char* app = "") {
    CSocketRequest request;
    request.SetMethod("GET");
    request.SetAppName(app);
    const std::string path = root_ / name;
    request.FilePathBlock().CopyText(path.c_str(), path.size());
    probe_->expected = &request;
    root_.settings().scriptHandler.Handle(&request);
    EXPECT_EQ(CurrentRequest(), nullptr) << "the slot is cleared after the request";
    Page page;
    page.status = request.GetStatus();
    vyhttp_buffer* body = request.GetBody();
    if (body->GetLength() > 0) page.body.assign(body->GetData(), static_cast<size_t>(body->GetLength()));
    const char* length = request.GetResponseHeaders()->Get("Content-Length");
    page.length = length != nullptr ? length : "";
    return page;
  }

  sobject<SlotProbe> probe_{new SlotProbe};
};

TEST_F(ScriptPageHandler, AnswersWithoutAPage) {
  const Page vanished = Handle("www/gone.vyh");
  EXPECT_EQ(vanished.status, 404) << "source and compiled file both missing";
  EXPECT_EQ(vanished.body, "");
  EXPECT_EQ(vanished.length, "0");

  root_.Write("www/page.vyh", "x");
  const Page noApp = Handle("www/page.vyh", "nope");
  EXPECT_EQ(noApp.status, 500);
  EXPECT_EQ(noApp.body, "cannot find app:nope");

  Roots().script = nullptr;
  const Page noEngine = Handle("www/page.vyh");
  EXPECT_EQ(noEngine.status, 500);
  EXPECT_EQ(noEngine.body, "cannot load vyscript");
}

TEST_F(ScriptPageHandler, TheRequestSlotHoldsTheRequestWhileThePageRuns) {
  Roots().script->RegisterObject("probe", probe_.get());
  root_.Write("www/probe.vyh", "@{ echo(probe.held); }");
  EXPECT_EQ(Handle("www/probe.vyh").body, kMark + "1");
  Roots().script->RegisterObject("probe", nullptr);
}

// In a child process, a file size limit cuts the compiled file's write short, as a full
// disk does: the page is still served, no file is left behind, and the next request is
// served from memory instead of compiling again.
TEST_F(ScriptPageHandler, ACompiledFileCutShortIsRemovedAndThePageServedFromMemory) {
  const std::string source = "@{ var i = 0; for (i = 0; i < 400; i++) echo(\"row \", i, \"\\n\"); end }";
  root_.Write("www/long.vyh", source);
  const std::string compiled = root_ / "www/long.vyhc";
  auto child = [&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Page first = Handle("www/long.vyh");
    if (first.status != 200 || first.body.find("row 399") == std::string::npos) std::exit(2);
    if (std::distance(std::filesystem::directory_iterator(root_ / "www"), {}) != 1) std::exit(3);
    // The same time and size with other content, written in place below the size limit:
    // only a compile would see the change.
    struct stat before {};
    stat((root_ / "www/long.vyh").c_str(), &before);
    FILE* file = std::fopen((root_ / "www/long.vyh").c_str(), "r+b");
    if (file == nullptr || std::fseek(file, static_cast<long>(source.find("row")), SEEK_SET) != 0 ||
        std::fwrite("ROW", 1, 3, file) != 3 || std::fclose(file) != 0) {
      std::exit(5);
    }
    const timespec times[2] = {before.st_mtim, before.st_mtim};
    utimensat(AT_FDCWD, (root_ / "www/long.vyh").c_str(), times, 0);
    if (Handle("www/long.vyh").body != first.body) std::exit(4);
    std::exit(0);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// Renames an older compiled page of the page over its compiled file, as a worker still
// compiling the older source (or another server) would, once the newer one's time matched.
std::string g_olderCompiled;
void RenameOlderCompiledPage(const std::string& compiledPath) {
  std::filesystem::rename(g_olderCompiled, compiledPath);
}

// After a SIGHUP the compiled file whose time matched the page's files is the one loaded,
// whatever is renamed over it before its bytes are read.
TEST_F(ScriptPageHandler, TheCompiledPageLoadedIsTheOneWhoseTimeMatched) {
  const std::string compiled = root_ / "www/race.vyhc";
  g_olderCompiled = root_ / "www/older.vyhc";
  root_.Write("www/race.vyh", "@{ echo(\"old\"); }");
  EXPECT_EQ(Handle("www/race.vyh").body, kMark + "old");
  std::filesystem::copy_file(compiled, g_olderCompiled);
  root_.Write("www/race.vyh", "@{ echo(\"new\"); }");
  EXPECT_EQ(Handle("www/race.vyh").body, kMark + "new");
  const auto emptyCaches = [&] {
    for (const sobject<CVyApp>& app : root_.settings().applications) app->ClearModuleCache();
  };
  emptyCaches();
  g_compiledPageChecked = RenameOlderCompiledPage;
  const Page raced = Handle("www/race.vyh");
  g_compiledPageChecked = nullptr;
  EXPECT_EQ(raced.body, kMark + "new");
  ASSERT_FALSE(std::filesystem::exists(g_olderCompiled)) << "renamed over the compiled file";
  EXPECT_EQ(Handle("www/race.vyh").body, kMark + "new") << "from memory, the older compiled page on disk";
  emptyCaches();
  EXPECT_EQ(Handle("www/race.vyh").body, kMark + "new") << "compiled again";
}

// Pages compiled at the same moment write one compiled file, each first clearing what
// writers killed midway left: none takes the temporary file of a writer still at work for
// one, so every write lands and no temporary file stays.
TEST_F(ScriptPageHandler, WritersOfOneCompiledPageAtOnceAllLand) {
  root_.Write("www/p.vyh", "x");
  sobject<IScriptString> source(new IScriptStringImplEx);
  source->Assign("@{ echo(\"p\"); }");
  sobject<IScriptString> error(new IScriptStringImplEx);
  const PageModule module(Roots().script->Compile(source.get(), error.get()));
  ASSERT_TRUE(module) << TextOf(error.get());
  const std::string compiled = root_ / "www/p.vyhc";
  std::vector<std::thread> writers;
  std::vector<int> failed(4, 0);
  for (int& writerFailed : failed) {
    writers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) writerFailed += SaveCompiledPage(Roots().script, module.get(), compiled, 0) ? 0 : 1;
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (const int writerFailed : failed) EXPECT_EQ(writerFailed, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "www"), {}), 2) << "the page and its compiled file";
}

}  // namespace

namespace {

TEST_F(ScriptPageHandler, APageUsesSessionLogAndFixUrl) {
  TempFolder logs;
  ASSERT_TRUE(StartServerLog(logs.path().c_str(), {.lines = 100}));
  root_.Write("www/news/list.vyh",
              "@{ session.Create(); session[\"who\"] = \"ann\";"
              " echo(session[\"who\"], \" \", FixUrl(\"images/a.png\"), \" \", log.Infor(\"seen\", session[\"who\"])); }");
  EXPECT_EQ(Handle("www/news/list.vyh").body, kMark + "ann ../images/a.png 1");
  StopServerLog();
  const std::string log = ReadWholeFile(logs / CLog::FileNameFor(platform::LocalNow()));
  EXPECT_NE(log.find("] <infor> enter FileHandlerVy...\r\n["), std::string::npos) << log;
  EXPECT_NE(log.find("] <infor> !!!AppLog!!! seen\r\n["), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 24), "<infor> !!!AppLog!!! ann") << log;
  int sessions = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "sessions")) {
    sessions += entry.is_regular_file() && ReadWholeFile(entry.path()).find("ann") != std::string::npos;
  }
  EXPECT_EQ(sessions, 1);
}

TEST_F(ScriptPageHandler, ScriptClassesNamedLikeDatabaseObjectsAreNotTakenForThem) {
  RegisterScriptObjects(Roots().script);
  root_.Write("www/named.vyh",
              "@{ class Statement public var id = 7; end class Connection public var host = 1; end\n"
              "var s = new(\"Statement\"); var r = ao.Create(); r.kept = 1;\n"
              "echo(typeof(s), \" \", r.From(s), \" \", r.GetMemberVarCount(), \" \", r.kept, \"|\");\n"
              "try dao.news(new(\"Connection\")); catch (var e) echo(e.Desc); end }");
  EXPECT_EQ(Handle("www/named.vyh").body, kMark + "Statement 0 1 1|wrong arg type");
}

TEST_F(ScriptPageHandler, APageReadsAndWritesItsDatabaseThroughDaoAndRecords) {
  using server_test::TestDatabase;
  if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
  TestDatabase database("page_dao");
  database.Run("create table news (id int auto_increment primary key, title varchar(100))");
  database.Run("insert into news (title) values ('one'), ('two'), ('three')");
  root_.WriteConfig("config { server { sessionpath:" + (root_ / "sessions") + " } vd { name:app path:" +
                    (root_ / "www") + " files { 1:vyh } serveraddr:\"" + TestDatabase::ServerText() +
                    "\" database:" + database.name() + " dbuser:\"" + TestDatabase::User() + "\" dbpass:\"" +
                    TestDatabase::Password() + "\" } }");
  ASSERT_TRUE(root_.Load());
  RegisterScriptObjects(Roots().script);
  Roots().db = TestDatabase::Root();
  root_.Write("www/news.vyh",
              "@{ echo(dao.news.Single(\"where id=?\", 2).title, \" \", dao.news.Delete(\"id\", 3)); }");
  EXPECT_EQ(Handle("www/news.vyh", "app").body, kMark + "two 1");
  // A record takes a statement's current row; the next row replaces the values.
  root_.Write("www/rows.vyh",
              "@{ var s = statement.Create(); s.Prepare(session.Connection, \"select id as ID, title as Title from news "
              "order by id\"); s.Exec(); var r = ao.Create(); r.kept = 1; s.MoveNext(); r.From(s); "
              "echo(r.id, r.TITLE, \"|\"); s.MoveNext(); r.From(s); s.MoveNext(); "
              "echo(r.GetMemberVarCount(), r.id, r.title, r.kept); }");
  EXPECT_EQ(Handle("www/rows.vyh", "app").body, kMark + "1one|32two1");
  Roots().db = nullptr;
  EXPECT_EQ(database.Rows("select title from news order by id"),
            (std::vector<std::vector<std::string>>{{"one"}, {"two"}}));
}

}  // namespace
