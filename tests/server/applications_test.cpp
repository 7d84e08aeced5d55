// Applications read from their "vd" bodies, found by name, with their caches.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <string>
#include <vector>

#include "common/script_object_impl.h"
#include "platform/trace.h"
#include "tests/server/server_fixture.h"

namespace {

using server_test::TestRoot;

// Converts sstring entries to std::string so the vectors can be compared in EXPECT_EQ.
std::vector<std::string> Texts(const std::vector<sstring>& list) {
  std::vector<std::string> texts;
  for (const sstring& s : list) texts.emplace_back(s.c_str());
  return texts;
}

TEST(Applications, ReadFromTheirBodies) {
  TestRoot root;
  root.WriteConfig(R"(config {
    vd { name:shop path:/srv/shop/ updatekey:u serveraddr:db.local database:shopdb dbuser:vy
         dbpass:secret bustable:customers
         files { 1:aspx 2:ASPX 3:png 4:"" }
         defaultfiles { b:index.aspx a:default.vyh } }
    vd { path:/srv/main }
    vd { name:SHOP path:/srv/second }
    other { name:ignored }
  })");
  std::vector<std::string> traces;
  // Traces are captured only while Load runs; the sink is cleared afterwards so that the lambda,
  // which refers to a local, is not called later.
  platform::SetTraceSink([&](const std::string& line) { traces.push_back(line); });
  ASSERT_TRUE(root.Load());
  platform::SetTraceSink(nullptr);

  const auto& apps = root.settings().applications;
  // Only vd bodies become applications, so the "other" body is left out.
  ASSERT_EQ(apps.size(), 3u);
  CVyApp& shop = *apps[0];
  // Names are reported upper-cased.
  EXPECT_STREQ(shop.GetName(), "SHOP");
  EXPECT_STREQ(shop.GetPath(), "/srv/shop/");
  // Extensions are upper-cased into a set, so "aspx" and "ASPX" become one entry; the empty entry
  // is kept.
  EXPECT_EQ(shop.GetAllowedExtensions(), (std::set<std::string>{"", "ASPX", "PNG"}));
  EXPECT_EQ(Texts(shop.GetDefaultFiles()), (std::vector<std::string>{"default.vyh", "index.aspx"}))
      << "entries come in the byte order of their keys";
  EXPECT_STREQ(shop.GetDatabaseServer().c_str(), "db.local");
  EXPECT_STREQ(shop.GetDatabase().c_str(), "shopdb");
  EXPECT_STREQ(shop.GetDatabaseUser().c_str(), "vy");
  EXPECT_STREQ(shop.GetDatabasePassword().c_str(), "secret");
  EXPECT_STREQ(shop.GetBusinessTable().c_str(), "customers");

  // Lookup ignores case and returns the first match, so the third body, also named SHOP, is never
  // found by name.
  for (const char* name : {"shop", "SHOP", "Shop"}) EXPECT_EQ(FindApp(apps, name), apps[0].get()) << name;
  // An empty or null name finds the body that has no name.
  EXPECT_EQ(FindApp(apps, ""), apps[1].get()) << "a body without a name is the unnamed application";
  EXPECT_EQ(FindApp(apps, nullptr), apps[1].get());
  EXPECT_EQ(FindApp(apps, "none"), nullptr);

  bool databaseTraced = false;
  for (const std::string& line : traces) {
    // No trace line may contain the password; the database trace shows it masked as "***".
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    if (line == "Load App DataBase :db.local,shopdb,vy,***") databaseTraced = true;
  }
  EXPECT_TRUE(databaseTraced);
}

TEST(Applications, CacheFoldersArePreloadedUnderTheirExactPaths) {
  TestRoot root;
  root.Write("site/static/A.VYH", "upper");
  root.Write("site/static/a.vyh", "lower");
  root.Write("site/static/sub/deep/inc.vyi", "deep");
  root.Write("site/static/empty.txt", "");
  root.Write("site/other/skip.vyh", "not cached");
  // The folder ends in a backslash, which the base folder drops.
  root.WriteConfig("config { vd { path:" + root.path() + "/site\\ cachefolders { a:/static } } }");
  ASSERT_TRUE(root.Load());
  const CVyApp& app = *root.settings().applications.at(0);
  // Four files are cached: A.VYH and a.vyh are kept apart, the empty file counts, and "other" is
  // outside the cache folder.
  EXPECT_EQ(app.GetCachedFileCount(), 4u);
  const CachedFile* upper = app.GetCachedFile((root / "site/static/A.VYH").c_str());
  const CachedFile* lower = app.GetCachedFile((root / "site/static/a.vyh").c_str());
  const CachedFile* deep = app.GetCachedFile((root / "site/static/sub/deep/inc.vyi").c_str());
  ASSERT_TRUE(upper && lower && deep);
  EXPECT_EQ(upper->bytes, "upper");
  EXPECT_EQ(lower->bytes, "lower");
  EXPECT_EQ(deep->bytes, "deep");
  EXPECT_EQ(app.GetCachedFile((root / "site/other/skip.vyh").c_str()), nullptr);
}

// Each folder that cannot be listed is named on stderr with the reason, on a line of its
// own; the other folders are still preloaded.
TEST(Applications, AFolderThatCannotBeListedIsNamedAndTheRestLoaded) {
  TestRoot root;
  root.Write("site/there/x.vyh", "x");
  root.Write("site/file", "");
  // "dangling" points at a folder that does not exist, while loop1 and loop2 point at each other.
  std::filesystem::create_directory_symlink(root / "site/gone", root / "site/dangling");
  std::filesystem::create_directory_symlink(root / "site/loop2", root / "site/loop1");
  std::filesystem::create_directory_symlink(root / "site/loop1", root / "site/loop2");
  // Of the five folders only "b" can be listed. The warnings follow the key order a, c, d, e.
  root.WriteConfig("config { vd { path:\"" + root.path() +
                   "/site\" cachefolders { a:/missing b:/there c:/dangling d:/loop1 e:/file } } }");
  // Stdout is captured as well, to show that the warnings go to stderr only.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(root.Load());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Each warning starts with the program's short name, then the full folder path, then the
  // system's error text in parentheses.
  const std::string lead = std::string(program_invocation_short_name) + ": warning: cache folder " + root.path();
  const std::string tail = "): its files are not preloaded\n";
  EXPECT_EQ(err, lead + "/site/missing cannot be read (No such file or directory" + tail +
                     lead + "/site/dangling cannot be read (No such file or directory" + tail +
                     lead + "/site/loop1 cannot be read (Too many levels of symbolic links" + tail +
                     lead + "/site/file cannot be read (Not a directory" + tail);
  ASSERT_EQ(root.settings().applications.size(), 1u);
  // Only x.vyh from "/there" is preloaded.
  EXPECT_EQ(root.settings().applications[0]->GetCachedFileCount(), 1u);
}

TEST(Applications, ALinkBackToAParentFolderIsNotFollowed) {
  TestRoot root;
  root.Write("site/c/x.vyh", "x");
  // "site/c/loop" points back at "site"; following it would walk the tree again, so a count of 1
  // shows that it was skipped.
  std::filesystem::create_directory_symlink(root / "site", root / "site/c/loop");
  root.WriteConfig("config { vd { path:\"" + root.path() + "/site\" cachefolders { a:/c } } }");
  ASSERT_TRUE(root.Load());
  EXPECT_EQ(root.settings().applications[0]->GetCachedFileCount(), 1u);
}

// A compiled page as the cache sees it: counted, and counting its living copies.
class FakeModule : public IScriptUnknownImpl {
 public:
  FakeModule() { ++alive; }
  ~FakeModule() override { --alive; }
  static inline int alive = 0;
};

TEST(Applications, CompiledPageCacheHoldsOneReferencePerPage) {
  sobject<CVyApp> app(new CVyApp());
  {
    FakeModule* first = new FakeModule();
    app->PutCachedModule("/site/a.vyh", first);
    // A new module starts with no owner. After Put, its count is the cache's single reference, so
    // AddRef reports 2, and the Unref that follows gives that extra reference back.
    EXPECT_EQ(first->AddRef(), 2) << "the cache holds one reference";
    first->Unref();
    app->PutCachedModule("/site/a.vyh", nullptr);  // changes nothing
    EXPECT_EQ(app->GetCachedModule("/site/a.vyh").get(), first);

    sobject<IScriptUnknown> held = app->GetCachedModule("/site/a.vyh");
    // Replacing a page drops the cache's reference to the old one; "held" is then the old page's
    // only owner, so both pages are still alive.
    app->PutCachedModule("/site/a.vyh", new FakeModule());  // replaces and releases
    EXPECT_EQ(FakeModule::alive, 2) << "the caller's reference keeps the old page running";
    held.Reset();
    EXPECT_EQ(FakeModule::alive, 1);
    EXPECT_NE(app->GetCachedModule("/site/a.vyh").get(), first);
    // Module lookups are case-sensitive.
    EXPECT_FALSE(app->GetCachedModule("/site/A.vyh")) << "paths are exact";

    app->PutCachedModule("/site/b.vyh", new FakeModule());
    // Clearing the cache releases every cached page.
    app->ClearModuleCache();
    EXPECT_EQ(FakeModule::alive, 0);
    EXPECT_FALSE(app->GetCachedModule("/site/b.vyh"));
    app->ClearModuleCache();  // empty: nothing happens
  }
  app->PutCachedModule("/site/c.vyh", new FakeModule());
  // Destroying the application releases the pages it still caches.
  app.Reset();
  EXPECT_EQ(FakeModule::alive, 0) << "the application releases its pages";
}

TEST(Applications, SessionsKeptInMemory) {
  sobject<CVyApp> app(new CVyApp());
  sobject<CVySession> a = app->CreateSession();
  sobject<CVySession> b = app->CreateSession();
  EXPECT_STRNE(a->GetId(), b->GetId());
  // FindSession takes the id as UTF-16, so the narrow id is widened first.
  const std::u16string id = sstring(a->GetId()).ToWideString();
  EXPECT_EQ(app->FindSession(id.c_str()), a.get());
  EXPECT_EQ(app->FindSession(u"none"), nullptr);
}

}  // namespace
