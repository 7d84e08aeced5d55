// Header names and media types in any letter case over real sockets: HTTP/2 clients send
// every name in lower case, and a proxy passes them on so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/server/live_server.h"

namespace {

using http_test::BodyOf;
using server_test::Fetch;
using server_test::LiveRoot;
using server_test::Server;
using server_test::StatusLine;

class HeaderCaseOverSockets : public testing::Test {
 protected:
  // Starts a live server on the root's port, with the folder www serving vyh pages and css files.
  void SetUp() override {
    root_.WriteConfig("config {\n server { port:" + std::to_string(root_.port()) + " }\n vd { path:" +
                      (root_ / "www") + " files { 1:vyh 2:css } }\n}\n");
    // The page prints field a between brackets, so "[9]" means the form body was parsed and "[]"
    // means it was not.
    root_.Write("www/form.vyh", "@{ echo(\"[\", vo.a, \"]\"); }");
    root_.Write("www/style.css", "body { color: red }");
    // Gives style.css a fixed modification time, so the If-Modified-Since value sent later matches
    // it and a 304 can be expected.
    const timespec times[2] = {{1388563509, 0}, {1388563509, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "www/style.css").c_str(), times, 0), 0);
    Server()->Init(root_.path().c_str(), 1);
    ASSERT_EQ(Server()->Start(), 1);
  }
  // Stopping the server after each test lets the next SetUp start it again on the same shared
  // server object.
  void TearDown() override { Server()->Stop(); }

  std::string Request(const std::string& method, const std::string& path, const std::string& headers,
                      const std::string& body = "") {
    // Builds a raw HTTP/1.1 request: the caller's header lines must each end in CRLF, and the
    // blank line before the body is added here.
    return Fetch(root_.port(), method + " " + path + " HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n" + body);
  }

  LiveRoot root_;
};

TEST_F(HeaderCaseOverSockets, FormFieldsReachThePageWhateverTheCaseOfTheirType) {
  const struct {
    std::string type;
    const char* page;
  } cases[] = {
      {"Content-Type: application/x-www-form-urlencoded", "[9]"},
      {"content-type: application/x-www-form-urlencoded", "[9]"},
      {"Content-Type: Application/X-WWW-Form-Urlencoded", "[9]"},
      {"CONTENT-TYPE: APPLICATION/X-WWW-FORM-URLENCODED; charset=UTF-8", "[9]"},
      {"content-type: text/plain", "[]"},
  };
  for (const auto& c : cases) {
    // A content-length of 3 matches the three bytes of "a=9".
    const std::string response = Request("POST", "/form.vyh", c.type + "\r\ncontent-length: 3\r\n", "a=9");
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << c.type;
    // Every page body starts with the UTF-8 byte order mark, followed by what the page printed.
    EXPECT_EQ(BodyOf(response), "\xEF\xBB\xBF" + std::string(c.page)) << c.type;
  }
}

TEST_F(HeaderCaseOverSockets, AClientsCurrentCopyIsKnownWhateverTheCaseOfTheName) {
  // The length parameter, 19, is the byte count of "body { color: red }", the file the request
  // asks about.
  const std::string date = "Wed, 01 Jan 2014 08:05:09 GMT; length=19";
  for (const char* name : {"If-Modified-Since", "if-modified-since", "IF-MODIFIED-SINCE"}) {
    const std::string response = Request("GET", "/style.css", std::string(name) + ": " + date + "\r\n");
    // A matching date gives 304 with an empty body, whatever the letter case of the header name.
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 304 Not Modified") << name;
    EXPECT_EQ(BodyOf(response), "") << name;
  }
}

}  // namespace
