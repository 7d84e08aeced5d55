// From the URL path to an application's file, a redirect, 404 or 403.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "http/socket_request.h"
#include "platform/codepage.h"
#include "server/resolved_file.h"
#include "server/url_resolver.h"
#include "tests/server/server_fixture.h"

namespace {

using server_test::Answer;
using server_test::Request;
using server_test::TestRoot;

const std::map<std::string, std::string> kRefusalHeaders = {
    {"Content-Length", "0"},
    {"Content-Type", "text/html; charset=UTF-8"},
    {"Server", "Quellmark VYAS 1.0"},
};

class Resolver : public testing::Test {
 protected:
  void SetUp() override {
    root_.Write("www/index.html", "<p>home</p>");
    root_.Write("www/.hidden.html", "a name that starts with a dot");
    root_.Write("www/LICENSE", "text");
    root_.Write("www/page.vyhc", "compiled");
    root_.Write("www/news/list.html", "news");
    root_.Write("www/empty/.keep", "");
    root_.Write("www/docs/index.html", "docs");
    root_.Write("www/v1.2/index.html", "dotted");
    root_.Write("www/odd dir/index.html", "odd");
    root_.Write("www/deep/index.html/a.html", "a folder named like the default");
    root_.Write("shop/sub/default.vyh", "page");
    root_.Write("www/x.vyi", "include");
    root_.Write("www/x.VYI", "include");
    root_.Write("shop/default.vyh", "page");
    root_.Write("shop/a.png", "png");
    root_.Write("shop/notes.txt", "txt");
    root_.Write("VYAS.cfg.bak", "secret");
    Configure("port:8080 domain:\"example.com;second.example\"");
  }

  void Configure(const std::string& server) {
    root_.WriteConfig("config {\n server { " + server + " }\n" +
                      " vd { path:" + root_ / "www" +
                      " files { 1:html 2:vyh 3:aspx 4:\"\" 5:vyi 6:cfg 7:bak } defaultfiles { a:index.html } }\n"
                      " vd { name:shop path:" + root_ / "shop/" +
                      " files { 1:aspx 2:PNG } defaultfiles { a:missing.html b:default.vyh } }\n"
                      " vd { name:nowhere files { 1:html } }\n"
                      "}\n");
    ASSERT_TRUE(root_.Load());
  }

  TestRoot root_;
};

TEST_F(Resolver, FilesOfTheApplications) {
  const struct {
    const char* target;
    const char* file;  // under the root folder
    const char* app;
  } cases[] = {
      {"/", "www/index.html", ""},
      {"/index.html", "www/index.html", ""},
      {"/news/list.html", "www/news/list.html", ""},  // not an application: the unnamed one
      {"/LICENSE", "www/LICENSE", ""},               // "" is allowed there
      {"/shop/a.png", "shop/a.png", "shop"},
      {"/SHOP/a.png", "shop/a.png", "SHOP"},          // the name as written
      {"/shop/", "shop/default.vyh", "shop"},         // defaults skip the extension check
      {"/page.aspx", "www/page.vyh", ""},             // runs from page.vyhc, by its one name
      // One path for every spelling, so that whatever is keyed by it has one entry per file.
      {"/./index.html", "www/index.html", ""},
      {"//index.html", "www/index.html", ""},
      {"/news//./list.html", "www/news/list.html", ""},
      {"/%2e/news/%2E//list.html", "www/news/list.html", ""},
      {"/.//shop/./a.png", "shop/a.png", "shop"},
      {"/docs/.", "www/docs/index.html", ""},
      {"/.", "www/index.html", ""},
      {"/.hidden.html", "www/.hidden.html", ""},
      {"/news%2flist.html", "www/news/list.html", ""},
      {"/news\\list.html", "www/news/list.html", ""},
      {"/index.html?a=%00&b=%p0", "www/index.html", ""},  // the query is not the path
  };
  for (const auto& c : cases) {
    Answer answer = Request(c.target);
    EXPECT_EQ(answer.resolved, 0) << c.target;
    EXPECT_EQ(answer.filePath, root_ / c.file) << c.target;
    EXPECT_EQ(answer.appName, c.app) << c.target;
  }
}

TEST_F(Resolver, RefusalsCarryTheirStatusAndThreeHeaders) {
  const struct {
    const char* target;
    int32_t result;
    int32_t status;
  } cases[] = {
      {"/shop/notes.txt", 5, 403},     // not an allowed extension
      {"/shop/LICENSE", 5, 403},       // no extension, and "" not allowed
      {"/x.vyi", 5, 403},              // never, even when allowed
      {"/x.VYI", 5, 403},
      {"/x.Vyi", 5, 403},
      {"/missing.html", 3, 404},
      {"/empty/", 3, 404},             // a folder without a default file
      {"/gone.vyh", 2, 404},           // neither source nor compiled page
      {"/nowhere/a.html", 2, 404},     // an application without a folder serves nothing
      {"x.html", 1, 404},
      // Nothing outside an application's folder.
      {"/../VYAS.cfg.bak", 3, 404},
      {"/%2e%2e/VYAS.cfg.bak", 3, 404},
      {"/%2E%2E%2FVYAS.cfg.bak", 3, 404},
      {"/shop/..%2f..%2fVYAS.cfg.bak", 3, 404},
      {"/..\\VYAS.cfg.bak", 3, 404},
      {"/%5c..%5cVYAS.cfg.bak", 3, 404},
      {"/news/..", 3, 404},
      // A zero byte from decoding would end the path early: page.aspx runs from page.vyhc.
      {"/index.html%00.png", 3, 404},
      {"/index.html%p0.png", 3, 404},  // a non-digit counts as its own byte value: 0x700
      {"/index.html%@0.png", 3, 404},
      {"/page.aspx%@0.txt", 3, 404},
      {"/page.aspx%P0", 3, 404},
  };
  for (const auto& c : cases) {
    Answer answer = Request(c.target);
    EXPECT_EQ(answer.resolved, c.result) << c.target;
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.headers, kRefusalHeaders) << c.target;
    EXPECT_EQ(answer.body, "") << c.target;
  }
}

// Every address of a page is the page with its source when the source's extension is in
// lower case, whatever the letter case of the address's or which of the two it names; else,
// with a compiled file, one name for all of them, under which the handler finds the source.
TEST_F(Resolver, EveryAddressOfAPageNamesItsSource) {
  root_.Write("www/src.vyh", "page");
  root_.Write("www/src.vyhc", "compiled");
  root_.Write("www/other.aspx", "page");
  root_.Write("www/both.vyh", "page");
  root_.Write("www/both.aspx", "page");
  root_.Write("www/UP.VYH", "page");
  root_.Write("www/UP.vyhc", "compiled");
  root_.Write("www/odd.Vyh", "page");
  root_.Write("www/dir.vyh/index.html", "a folder is no source");
  root_.Write("www/dir.vyhc", "compiled");
  const struct {
    const char* target;
    const char* file;  // under the root folder; null for 404
  } cases[] = {
      {"/src.VYH", "www/src.vyh"},
      {"/src.Vyh", "www/src.vyh"},
      {"/src.aspx", "www/src.vyh"},
      {"/./src.ASPX", "www/src.vyh"},
      {"/other.vyh", "www/other.aspx"},
      {"/other.AsPx", "www/other.aspx"},
      {"/both.ASPX", "www/both.aspx"},  // the address's own extension first
      {"/both.vYh", "www/both.vyh"},
      {"/UP.vyh", "www/UP.vyh"},      // compiled: the one name
      {"/UP.Aspx", "www/UP.vyh"},
      {"/page.VYH", "www/page.vyh"},  // a compiled file alone, under the one name too
      {"/dir.VYH", "www/dir.VYH"},    // its one name is a folder's
      {"/odd.vyh", nullptr},          // not compiled yet
      {"/up.vyh", nullptr},           // another name
      {"/none.VYH", nullptr},
  };
  for (const auto& c : cases) {
    const Answer answer = Request(c.target);
    if (c.file == nullptr) {
      EXPECT_EQ(answer.status, 404) << c.target;
      continue;
    }
    EXPECT_EQ(answer.resolved, 0) << c.target;
    EXPECT_EQ(answer.filePath, root_ / c.file) << c.target;
  }
}

TEST_F(Resolver, APathTooLongForItsBlockIsRefusedNotCut) {
  Answer answer = Request("/" + std::string(300, 'a') + ".html");
  EXPECT_EQ(answer.resolved, 3);
  EXPECT_EQ(answer.status, 404);

  const std::string longName = std::string(260 - (root_ / "www/").size() - 5, 'b') + ".html";
  root_.Write("www/" + longName, "fits");
  EXPECT_EQ(Request("/" + longName).resolved, 0) << "exactly 260 characters fit";
  EXPECT_EQ(Request("/" + longName + "x").resolved, 3);
}

TEST_F(Resolver, AnApplicationNamedWithoutItsSlashIsRedirected) {
  const struct {
    const char* target;
    const char* location;
  } cases[] = {
      {"/shop", "http://example.com:8080/shop/"},
      {"/Shop?a=1&b=%22x%22", "http://example.com:8080/Shop/?a=1&b=%22x%22"},
      {"/shop?x=<b>\"", "http://example.com:8080/shop/?x=<b>\""},
  };
  for (const auto& c : cases) {
    Answer answer = Request(c.target);
    EXPECT_EQ(answer.resolved, 0) << c.target;
    EXPECT_EQ(answer.status, 301) << c.target;
    ASSERT_EQ(answer.headers.size(), 4u) << c.target;
    EXPECT_EQ(answer.headers["Location"], c.location);
    EXPECT_EQ(answer.headers["Content-Type"], "text/html; charset=UTF-8");
    EXPECT_EQ(answer.headers["Server"], "Quellmark VYAS 1.0");
    EXPECT_EQ(answer.headers["Content-Length"], std::to_string(answer.body.size()));
    EXPECT_FALSE(answer.dropped);
  }
  const std::string page = platform::Utf8ToAnsi(Request("/shop?x=<b>\"").body);
  EXPECT_EQ(page,
            "<html><head><title>文档已移动</title></head>\r\n<body><h1>对象已移动</h1>可在<a HREF=\""
            "http://example.com:8080/shop/?x=&lt;b&gt;&quot;\">此处</a>找到该文档</body></html>");
  EXPECT_EQ(Request("/shop").appName, "shop");
}

TEST_F(Resolver, AFolderNamedWithoutItsSlashIsRedirectedWhenItHasADefaultFile) {
  const struct {
    const char* target;
    const char* location;  // empty: not found
  } cases[] = {
      {"/docs", "http://example.com:8080/docs/"},
      {"/docs?a=1", "http://example.com:8080/docs/?a=1"},
      {"/v1.2", "http://example.com:8080/v1.2/"},  // a folder is held to no extension
      {"/odd%20dir", "http://example.com:8080/odd%20dir/"},
      {"/shop/sub", "http://example.com:8080/shop/sub/"},
      {"/news", ""},   // no default file in it
      {"/empty", ""},
      {"/deep", ""},   // its default name is a folder
      {"/deep/", ""},
  };
  for (const auto& c : cases) {
    Answer answer = Request(c.target);
    if (*c.location == 0) {
      EXPECT_EQ(answer.resolved, 3) << c.target;
      EXPECT_EQ(answer.status, 404) << c.target;
      EXPECT_EQ(answer.headers, kRefusalHeaders) << c.target;
      continue;
    }
    EXPECT_EQ(answer.resolved, 0) << c.target;
    EXPECT_EQ(answer.status, 301) << c.target;
    EXPECT_EQ(answer.headers["Location"], c.location) << c.target;
    EXPECT_EQ(answer.headers["Content-Length"], std::to_string(answer.body.size())) << c.target;
    EXPECT_EQ(answer.filePath, "") << c.target;
  }
  EXPECT_EQ(Request("/shop/sub").appName, "shop");
  EXPECT_EQ(Request("/docs/").filePath, root_ / "www/docs/index.html");
  Configure("port:8080");
  Answer bare = Request("/docs");
  EXPECT_EQ(bare.resolved, 4);
  EXPECT_EQ(bare.status, 301);
  EXPECT_EQ(bare.headers, (std::map<std::string, std::string>{{"Content-Length", "0"}}));
}

TEST_F(Resolver, TheDefaultPortIsNotWritten) {
  Configure("port:80 domain:example.com");
  EXPECT_EQ(Request("/shop").headers["Location"], "http://example.com/shop/");
}

TEST_F(Resolver, WithoutADomainTheRedirectIsBare) {
  Configure("port:8080");
  Answer answer = Request("/shop?q=1");
  EXPECT_EQ(answer.resolved, 4);
  EXPECT_EQ(answer.status, 301);
  EXPECT_EQ(answer.headers, (std::map<std::string, std::string>{{"Content-Length", "0"}}))
      << "a kept-alive client must learn that no body follows";
  EXPECT_EQ(answer.body, "");
}

// The resolver's look at a file serves only the handler of the same request right after it:
// never another request, another path, a second time, or after a resolve that found nothing.
TEST_F(Resolver, ItsLookAtTheFileServesOnlyTheSameRequestOnce) {
  CSocketRequest first;
  CSocketRequest second;
  char filePath[kVyhttpFilePathSize];
  const std::string index = root_ / "www/index.html";
  struct stat seen {};
  ASSERT_EQ(ResolveUrl(&first, "/index.html", filePath), 0);
  EXPECT_FALSE(TakeResolvedFile(&second, filePath, &seen));
  EXPECT_FALSE(TakeResolvedFile(&first, (root_ / "www/LICENSE").c_str(), &seen));
  ASSERT_TRUE(TakeResolvedFile(&first, filePath, &seen));
  EXPECT_EQ(seen.st_size, 11);
  EXPECT_FALSE(TakeResolvedFile(&first, filePath, &seen)) << "handed out once";

  ASSERT_EQ(ResolveUrl(&first, "/index.html", filePath), 0);
  EXPECT_EQ(ResolveUrl(&first, "/missing.html", filePath), 3);
  EXPECT_FALSE(TakeResolvedFile(&first, index.c_str(), &seen)) << "a later resolve replaces it";
  ASSERT_EQ(ResolveUrl(&first, "/index.html", filePath), 0);
  EXPECT_EQ(ResolveUrl(&first, "/shop", filePath), 0);  // a redirect looks at no file
  EXPECT_FALSE(TakeResolvedFile(&first, index.c_str(), &seen));
}

TEST(ResolverWithoutUnnamedApplication, RootIsNotFound) {
  TestRoot root;
  root.Write("shop/index.html", "x");
  root.WriteConfig("config { vd { name:shop path:" + root / "shop" + " files { a:html } defaultfiles { a:index.html } } }");
  ASSERT_TRUE(root.Load());
  const Answer answer = Request("/");
  EXPECT_EQ(answer.resolved, 2);
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(Request("/shop/").resolved, 0);
}

// 關 is EA 50 and 阷 EA 70: an application's name ignores the case of its ASCII letters only.
TEST(ResolverApplicationNames, FoldOnlyAsciiLetters) {
  TestRoot root;
  root.Write("app/index.html", "x");
  root.WriteConfig("config { vd { path:" + root / "www" + " files { a:html } } vd { name:阷x path:" + root / "app" +
                   " files { a:html } } }");
  ASSERT_TRUE(root.Load());
  const struct {
    const char* target;
    int32_t result;
    const char* app;
  } cases[] = {
      {"/阷x/index.html", 0, "阷x"},
      {"/阷X/index.html", 0, "阷X"},
      {"/關x/index.html", 3, ""},  // another name: a folder of the unnamed application
  };
  for (const auto& c : cases) {
    const Answer answer = Request(c.target);
    EXPECT_EQ(answer.resolved, c.result) << c.target;
    EXPECT_EQ(answer.appName, c.app) << c.target;
  }
}

TEST(ResolverExtensions, CheckedInUpperCase) {
  sobject<CVyApp> app(new CVyApp());
  SConfig config;
  config.Parse(sstring("vd { files { a:Aspx b:\"\" c:VYI } }"));
  app->Load(*config.GetRoot());
  const struct {
    const char* extension;
    bool allowed;
  } cases[] = {{"aspx", true}, {"ASPX", true}, {"", true}, {"vyi", false}, {"vYi", false}, {"png", false}};
  for (const auto& c : cases) EXPECT_EQ(CheckExtensionAllowed(*app, c.extension), c.allowed) << c.extension;
}

}  // namespace
