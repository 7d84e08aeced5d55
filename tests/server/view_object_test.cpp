// The script object "vo": pages run through the server's parser, resolver and handler read
// the request's values and send cookies; direct calls for what a page cannot see.
#include <gtest/gtest.h>

#include <string>

#include "common/value_conversions.h"
#include "http/socket_request.h"
#include "platform/codepage.h"
#include "server/request_slot.h"
#include "server/view_object.h"
#include "tests/common/thrown_text.h"
#include "tests/server/server_fixture.h"

namespace {

// The UTF-8 byte-order mark that `Page` strips from the front of a page's output.
const std::string kMark = "\xEF\xBB\xBF";
const std::string kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";
// The attributes that expire a cookie: a zero max-age plus an expiry at the start of 1970.
const std::string kExpired = ";path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n";

class ViewObject : public server_test::PageServer {
 protected:
  // The page's output (without the byte-order mark); the whole response in bytes.
  std::string Page(const std::string& name, const std::string& source, const std::string& query = "",
                   const std::string& form = "", const std::string& cookies = "", std::string* bytes = nullptr) {
    // Every call rewrites the page file under www, so a test can reuse a name with new source.
    root_.Write("www/" + name, source);
    std::string headers;
    if (!cookies.empty()) headers += "Cookie: " + cookies + "\r\n";
    // Any form makes the request a POST with a URL-encoded body and its exact length; without one
    // it is a GET.
    if (!form.empty()) headers += kFormType + "Content-Length: " + std::to_string(form.size()) + "\r\n";
    const server_test::Answer answer =
        server_test::Request("/" + name + (query.empty() ? "" : "?" + query), form.empty() ? "GET" : "POST", headers, form);
    EXPECT_EQ(answer.status, 200) << answer.body;
    if (bytes != nullptr) *bytes = answer.bytes;
    // The mark is removed only when the body starts with it; any other body is returned unchanged.
    return answer.body.compare(0, kMark.size(), kMark) == 0 ? answer.body.substr(kMark.size()) : answer.body;
  }
};

TEST_F(ViewObject, ValuesComeFromTheFormThenTheQueryThenTheCookieAndAreTrimmed) {
  struct {
    const char* what;
    const char* query;
    const char* form;
    const char* cookies;
    const char* shown;  // what the page shows of vo.A
  } cases[] = {
      {"form before query and cookie", "a=2", "a=1", "A=3", "[1]"},
      {"query before cookie", "a=2", "", "A=3", "[2]"},
      {"query name ignores case", "A=2", "", "", "[2]"},
      {"cookie alone", "", "", "A=3", "[3]"},
      {"cookie names match exactly", "", "", "a=3", "[]"},
      {"nothing", "b=1", "b=2", "b=3", "[]"},
      {"blanks around", "", "a=%20%20x%20", "", "[x]"},
      {"a plus is a blank", "a=+y+", "", "", "[y]"},
      {"leading tab kept", "", "a=%09x", "", "[\tx]"},
      {"trailing tab kept", "", "a=x%09", "", "[x\t]"},
      {"tabs go with the blanks", "", "a=%20%09x%09%20", "", "[x]"},
  };
  for (const auto& c : cases) {
    // The brackets make an empty value visible as "[]", and let leading or trailing tabs be
    // checked.
    EXPECT_EQ(Page("read.vyh", "@{ echo(\"[\", vo.A, \"]\"); }", c.query, c.form, c.cookies), c.shown) << c.what;
  }
}

// `RemoveData` of a cookie never set echoes "0"; `AddData` and `RemoveData` send lower-cased names
// ("Total" becomes "total"), while a property set keeps "Count" as written.
TEST_F(ViewObject, PropertiesAndAddDataSendCookiesRemoveDataExpiresOne) {
  std::string bytes;
  EXPECT_EQ(Page("set.vyh", "@{ vo.Count = 5; vo.AddData(\"Total\", 7); echo(vo.RemoveData(\"Gone\")); }", "", "",
                 "", &bytes),
            "0");
  EXPECT_NE(bytes.find("\r\nSet-Cookie: Count=5;path=/;httponly\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\nSet-Cookie: total=7;path=/;httponly\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\nSet-Cookie: gone=" + kExpired), std::string::npos) << bytes;
}

// Names are taken from the query, where the parser decodes them.
TEST_F(ViewObject, CookieNamesThatWouldBreakTheLineAreRefused) {
  // Each call sits in its own try, so both refusals are echoed, joined by "|".
  const std::string source =
      "@{ try\n vo.AddData(vo.n, 1);\n catch (var e)\n echo(e.Desc, \"|\");\n end\n"
      " try\n vo.RemoveData(vo.n);\n catch (var e)\n echo(e.Desc);\n end }";
  const std::string refused =
      "invalid cookie name: it is empty or holds a blank, a control byte or one of ()<>@,;:\\\"/[]?={}";
  // The parser decodes these first: "a%3Db" reaches the page as "a=b", "a+b" as "a b", and
  // "%0D%0A" as a line break; the empty string is tried too.
  for (const char* name : {"", "a%3Db", "a%3Bdomain%3Dx", "a+b", "a%2Cb", "a%0D%0ASet-Cookie:x", "a%7Fb", "a:b"}) {
    std::string bytes;
    EXPECT_EQ(Page("bad.vyh", source, std::string("n=") + name, "", "", &bytes), refused + "|" + refused) << name;
    // A refused name must leave no cookie header at all in the response.
    EXPECT_EQ(bytes.find("Set-Cookie"), std::string::npos) << name;
  }
}

// A value goes out in a "Set-Cookie" line; the client brings it back and the parser gives
// the page what it set, with no header or attribute added on the way.
TEST_F(ViewObject, CookieValuesComeBackWholeThroughTheParser) {
  struct {
    const char* query;  // v, as the query carries it
    const char* shown;  // the page's UTF-8 output of the cookie brought back
  } cases[] = {
      {"a%3Bdomain%3Devil.example%3B", "[a;domain=evil.example;]"},
      {"a%0D%0AX-Evil:%201%0D%0A%0D%0A<b>", "[a\r\nX-Evil: 1\r\n\r\n<b>]"},
      {"100%25%2B1%2C2%3D3", "[100%+1,2=3]"},
      {"%E4%B8%AD%E6%96%87%3B", "[\xE4\xB8\xAD\xE6\x96\x87;]"},
  };
  for (const auto& c : cases) {
    std::string bytes;
    Page("put.vyh", "@{ vo.k = vo.v; }", std::string("v=") + c.query, "", "", &bytes);
    // 16 is the length of "\r\nSet-Cookie: k=", so the value starts right after it; it is also the
    // length of ";path=/;httponly" checked below.
    const size_t line = bytes.find("\r\nSet-Cookie: k=");
    ASSERT_NE(line, std::string::npos) << bytes;
    const size_t end = bytes.find("\r\n", line + 2);
    const std::string value = bytes.substr(line + 16, end - line - 16);
    EXPECT_EQ(bytes.find("Set-Cookie", line + 3), std::string::npos) << "one cookie line: " << bytes;
    EXPECT_EQ(bytes.find("\nX-Evil"), std::string::npos) << bytes;
    ASSERT_GE(value.size(), 16u);
    EXPECT_EQ(value.substr(value.size() - 16), ";path=/;httponly") << value;
    // The encoded value must hold no ';', ',', blank, CR or LF, so it can neither add attributes
    // nor start a new header.
    EXPECT_EQ(value.substr(0, value.size() - 16).find_first_of(";, \r\n"), std::string::npos) << value;
    EXPECT_EQ(bytes.substr(end, 4), "\r\n\r\n") << "the headers end after the cookie";
    // Only the encoded value, without its attributes, is sent back as the cookie, and the page
    // must show the original text.
    EXPECT_EQ(Page("show.vyh", "@{ echo(\"[\", vo.k, \"]\"); }", "", "", "k=" + value.substr(0, value.size() - 16)),
              c.shown)
        << c.query;
  }
}

TEST_F(ViewObject, GridSelectionTakesTheCheckedFormFieldsOfThatGrid) {
  const std::string source =
      "@{ var g = vo.GetGridSelected(\"Grid1\"); var i = 0; for (i = 0; i < g.Count; i++) echo(g[i], \"|\"); end\n"
      " try\n vo.GetGridSelected();\n catch (var e)\n echo(e.Desc);\n end }";
  // Only form fields of the form chk_grid1_<n> count, with any letter case: the query's
  // chk_grid1_2, the plain grid1 field and chk_grid2_0 are left out, giving 3 and then 5.
  EXPECT_EQ(Page("grid.vyh", source, "chk_grid1_2=8", "chk_grid1_0=3&CHK_GRID1_7=5&grid1=9&chk_grid2_0=1"),
            "3|5|missing arg");
  EXPECT_EQ(Page("grid.vyh", source), "missing arg") << "no form: an empty array";
}

TEST_F(ViewObject, RecordsOfTheRequest) {
  // Here the query's a=2 beats the form's a=1; the cookie's B becomes r.b; the form's value keeps
  // its blanks.
  EXPECT_EQ(Page("all.vyh", "@{ var r = vo.ao(); echo(r.GetMemberVarCount(), \"|\", r.a, \"|\", r.b, \"|[\", r.c, \"]\"); }",
                 "a=2", "a=1&c=%20x%20", "B=3"),
            "3|2|3|[ x ]")
      << "later stores win; values as stored";
  // Given names limit the record to those members, named in lower case; "+Ann+" is trimmed to
  // "Ann", and x, which is absent, is empty.
  EXPECT_EQ(Page("named.vyh",
                 "@{ var r = vo.ao(\"Name\", \"x\"); echo(r.GetMemberVarCount(), \"|\", r.GetMemberVar(0), \"=\", "
                 "r.NAME, \"|\", r.GetMemberVar(1), \"=[\", r.x, \"]\"); }",
                 "name=+Ann+&y=1"),
            "2|name=Ann|x=[]");
}

// 關 is EA 50 and 阷 EA 70: folding the second byte like a letter would make them one name.
// Field names come as the client wrote them (not decoded), here in code page 936 bytes.
TEST_F(ViewObject, NamesFoldOnlyAsciiLettersNeverTheSecondByteOfACharacter) {
  // "A關" becomes "a關", while 關 and 阷 stay two separate names; the expected text is converted from
  // the code page for comparison.
  EXPECT_EQ(Page("keys.vyh",
                 "@{ var r = vo.ao(); var i = 0; for (i = 0; i < r.GetMemberVarCount(); i++) "
                 "echo(r.GetMemberVar(i), \"|\"); end }",
                 "", "關=1&阷=2&A關=3"),
            platform::AnsiToUtf8("關|阷|a關|"));
  EXPECT_EQ(Page("grid.vyh",
                 "@{ var g = vo.GetGridSelected(\"關\"); var i = 0; for (i = 0; i < g.Count; i++) echo(g[i], \"|\"); end }",
                 "", "CHK_關_1=5&chk_阷_2=6"),
            "5|");
}

TEST_F(ViewObject, MemberVariablesListQueryThenFormThenCookies) {
  const std::string source =
      "@{ var i = 0; echo(vo.GetMemberVarCount(), \":\"); for (i = 0; i <= vo.GetMemberVarCount(); i++) "
      "echo(\"[\", vo.GetMemberVar(i), \"]\"); end }";
  // The loop runs one past the count, so the out-of-range index shows "[]". Within each source,
  // names come out ordered: q1 before q2, and C3 before c1 and c2.
  EXPECT_EQ(Page("names.vyh", source, "q2=1&q1=2", "f=1", "c1=1; C3=3; c2=2"), "6:[q1][q2][f][C3][c1][c2][]");
}

TEST(ViewObjectCalls, EveryMemberNeedsARequestAndValuesAreNeverNull) {
  sobject<Script_ViewObject> vo(new Script_ViewObject);
  _vm_data out = VmNull();
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { vo->GetProp(&out, "a"); }, [&] { vo->SetProp("a", VmInt(1)); },
           [&] { vo->Call(&out, "ao", 0, nullptr); }, [&] { vo->GetMemberVarCount(); },
           [&] { vo->GetMemberVar(0); }}) {
    // Without a request bound, every member throws the same text.
    EXPECT_EQ(ThrownText(call), "internal error,no httpdata");
  }
  server_test::TestRoot root;
  root.WriteConfig("config { server { } }");
  ASSERT_TRUE(root.Load());
  CSocketRequest request;
  // The slot binds an empty request, which is enough for the calls below to find request data.
  RequestSlot slot(&request);
  vo->GetProp(&out, "missing");
  EXPECT_EQ(out.type, VT_STRING);
  // A missing property reads as an empty string, not as null.
  EXPECT_EQ(ValueText(VmDataImpl(out)), sstring(""));
  // `AddData` given only one argument throws "missing arg", the same error `RemoveData` gives with
  // none.
  EXPECT_EQ(ThrownText([&] { vo->Call(&out, "AddData", 1, &out); }), "missing arg");
  EXPECT_EQ(ThrownText([&] { vo->Call(&out, "RemoveData", 0, nullptr); }), "missing arg");
  EXPECT_EQ(ThrownText([&] { vo->Call(&out, "Other", 0, nullptr); }), "ViewObject.Other() not implement!");
}

}  // namespace
