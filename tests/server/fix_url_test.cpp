// FixUrl and the path arithmetic under it.
#include <gtest/gtest.h>

#include <string>

#include "common/value_conversions.h"
#include "http/socket_request.h"
#include "server/fix_url.h"
#include "server/path_ops.h"
#include "server/request_slot.h"
#include "tests/common/thrown_text.h"
#include "tests/server/server_fixture.h"

namespace {

// Converts an sstring to std::string through c_str so that EXPECT_EQ can compare and print it.
std::string Str(const sstring& s) { return s.c_str(); }

// ParentPath drops the last segment, ignores one trailing separator and turns "\" into "/". Any
// path with one segment or fewer, including "/" and "", throws "error".
TEST(PathOps, ParentJoinAndResolve) {
  EXPECT_EQ(Str(ParentPath("/site/app")), "/site");
  EXPECT_EQ(Str(ParentPath("/site/app/")), "/site");
  EXPECT_EQ(Str(ParentPath("\\site\\app")), "/site");
  for (const char* root : {"/site", "site", "/", ""}) EXPECT_EQ(ThrownText([&] { ParentPath(root); }), "error") << root;
  // JoinPath adds "/" only when the left side neither is empty nor already ends in one.
  EXPECT_EQ(Str(JoinPath("", "b")), "b");
  EXPECT_EQ(Str(JoinPath("/a", "b")), "/a/b");
  EXPECT_EQ(Str(JoinPath("/a/", "b")), "/a/b");
  // ResolvePath drops "." and empty segments and lets ".." climb. For example, "a/../../x" from
  // "/site/app" removes "a", then "app", giving "/site/x".
  EXPECT_EQ(Str(ResolvePath("/site/app", "/images//./logo.png")), "/site/app/images/logo.png");
  EXPECT_EQ(Str(ResolvePath("/site/app", "a/../../x")), "/site/x");
}

class FixUrlCall : public testing::Test {
 protected:
  // The application "app" lives at /site/app and handles aspx files; its name is set on the
  // request so FixUrl can find it.
  void SetUp() override {
    root_.WriteConfig("config { server { } vd { name:app path:/site/app files { 1:aspx } } }");
    ASSERT_TRUE(root_.Load());
    request_.SetAppName("app");
  }
  // Puts the page path in the request and installs the request through RequestSlot for the call.
  // It then passes FixUrl one argument and a null second parameter.
  std::string Fix(const _vm_data& path, const std::string& page = "/site/app/news/list.aspx") {
    request_.FilePathBlock().CopyText(page.c_str(), page.size());
    RequestSlot slot(&request_);
    _vm_data arg = path;
    _vm_data out = VmNull();
    FixUrl(&out, nullptr, 1, &arg);
    return ValueText(VmDataImpl(out)).c_str();
  }
  std::string Fix(const char* path, const std::string& page = "/site/app/news/list.aspx") {
    return Fix(TextValue(path), page);
  }

  server_test::TestRoot root_;
  CSocketRequest request_;
};

TEST_F(FixUrlCall, PathsOfTheApplicationRelativeToThePage) {
  const struct {
    const char* path;
    const char* page;
    const char* url;
  } cases[] = {
      {"images/logo.png", "/site/app/news/list.aspx", "../images/logo.png"},
      {"/images/logo.png", "/site/app/news/list.aspx", "../images/logo.png"},
      {"news/detail.aspx", "/site/app/news/list.aspx", "detail.aspx"},
      {"../x.htm", "/site/app/news/list.aspx", "../../x.htm"},
      {"", "/site/app/news/list.aspx", ".."},
      {"", "/site/app/index.aspx", "app"},
      {"images/logo.png", "/Site/App/news/list.aspx", "../images/logo.png"},
  };
  // Results are relative to the page's folder. From /site/app/news/list.aspx, "images/logo.png"
  // means /site/app/images/logo.png, one folder up from news, so "../images/logo.png". A page
  // spelled in different letter case gives the same result.
  for (const auto& c : cases) EXPECT_EQ(Fix(c.path, c.page), c.url) << c.path << " from " << c.page;
  // A number argument is turned into the text "5" and treated as a path.
  EXPECT_EQ(Fix(VmInt(5)), "../5");
  // A path that climbs two levels above the application folder makes FixUrl throw "error".
  EXPECT_EQ(ThrownText([&] { Fix("../../x.htm"); }), "error");
}

TEST_F(FixUrlCall, NeedsARequestAndAnArgument) {
  _vm_data out = VmNull();
  // With no request installed, FixUrl fails before it checks the argument count; once a request is
  // installed, the missing argument is reported.
  EXPECT_EQ(ThrownText([&] { FixUrl(&out, nullptr, 0, nullptr); }), "internal error,no httpdata");
  RequestSlot slot(&request_);
  EXPECT_EQ(ThrownText([&] { FixUrl(&out, nullptr, 0, nullptr); }), "missing arg");
}

}  // namespace
