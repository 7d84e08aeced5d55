// Pages that hand a visitor's names to "dao", served by vyas from the test command's
// MariaDB: a name is quoted by character, so no name a visitor sends changes a statement;
// names whose characters end in the backquote's byte work where such a character ends the
// name, and are refused where MariaDB would read them as another name.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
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
using Rows = std::vector<std::vector<std::string>>;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kNotLast = "invalid name in SQL, a character whose second byte is 0x60 is not the last: ";

// Every byte as "%XX", for values; names travel as the client wrote them (the server does
// not decode them), here in code page 936 bytes.
std::string Escaped(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char c : bytes) text += {'%', kHex[c >> 4], kHex[c & 15]};
  return text;
}

class DaoSite : public testing::Test {
 protected:
  void SetUp() override {
    if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
    db_ = std::make_unique<TestDatabase>("dao_names");
    db_->Run("create table news (id int auto_increment primary key, title varchar(100), body varchar(100), "
             "`錯誤` varchar(100))");
    db_->Run("insert into news (title, body) values ('one', 'first'), ('two', 'second')");
    db_->Run("create table secret (s varchar(100))");
    db_->Run("insert into secret values ('TOPSECRET')");
    db_->Run("create table wide (id int auto_increment primary key, `錯誤` varchar(10), `誤` varchar(10), "
             "`違` varchar(10), `隸` varchar(10), `靈` varchar(10))");
    root_.WriteConfig("config {\n server { port:" + std::to_string(port_) + " }\n vd { path:" + (root_ / "www") +
                      " files { 1:vyh } serveraddr:\"" + TestDatabase::ServerText() + "\" database:" + db_->name() +
                      " dbuser:\"" + TestDatabase::User() + "\" dbpass:\"" + TestDatabase::Password() + "\" }\n}\n");
    root_.Write("www/add.vyh", "@{ var r = vo.ao(); echo(\"id=\", dao.news.Add(r)); }");
    root_.Write("www/update.vyh", "@{ echo(dao.news.Update(vo.ao(\"title\"), vo.k, vo.v)); }");
    root_.Write("www/wide_add.vyh", "@{ echo(dao.wide.Add(vo.ao())); }");
    root_.Write("www/wide_update.vyh", "@{ echo(dao.wide.Update(vo.ao(\"違\"), vo.k, vo.v)); }");
    root_.Write("www/wide_delete.vyh", "@{ echo(dao.wide.Delete(vo.k, vo.v)); }");
    root_.Write("www/wide_list.vyh",
                "@{ var r = dao.wide.Single(\"where `靈`=?\", vo.v); var i = 0;\n"
                "for (i = 0; i < r.GetMemberVarCount(); i++) echo(r.GetMemberVar(i), \"|\"); end\n"
                "echo(tool.ConvertToJson(r)); }");
    root_.Write("www/column.vyh",
                "@{ var r = dao.wide.Single(\"select 1 as 關\"); echo(r.GetMemberVar(0), \"|\", tool.ConvertToJson(r)); }");
    vyas_ = std::make_unique<VyasProcess>(std::vector<std::string>{root_.path()});
    ASSERT_TRUE(vyas_->WaitForOutput("http://")) << vyas_->err();
  }
  void TearDown() override {
    if (!vyas_) return;
    vyas_->Signal(SIGTERM);
    EXPECT_EQ(vyas_->Wait(), 0) << vyas_->err();
  }

  // The page's output (without its mark) in code page 936, as the test's texts are.
  std::string Page(const std::string& target, const std::string& form = "") {
    const std::string request =
        form.empty() ? http_test::Get(target)
                     : "POST " + target + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                          "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
    const std::string response = Fetch(port_, request);
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << target;
    const std::string body = BodyOf(response);
    return platform::Utf8ToAnsi(body.compare(0, kMark.size(), kMark) == 0 ? body.substr(kMark.size()) : body);
  }
  Rows News() { return db_->Rows("select id, title, body, `錯誤` from news order by id"); }

  RootFolder root_;
  int port_ = FreePort();
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<VyasProcess> vyas_;
};

TEST_F(DaoSite, AVisitorsNameCannotChangeTheStatement) {
  const Rows before = News();
  struct {
    const char* what;
    std::string target;
    std::string form;
    std::string error;  // part of the page's error text
  } cases[] = {
      {"a column name that would close its quote and read another table", "/add.vyh",
       "錯,title) values(?,(select s from secret)) -- =x", "Unknown column"},
      {"a key that would close its quote and match every row",
       "/update.vyh?title=PWNED&k=%E5e%3D%3F%20or%201%3D1%20%23&v=zz", "", "Unknown column"},
      // MariaDB would drop the byte after 誤's 0x60: 誤x would name the column 誤.
      {"a column name with a character ending in 0x60 before its end", "/add.vyh", "誤x=v", kNotLast + "誤x"},
      {"the same after a character that ends a column's name", "/add.vyh", "錯誤,title=v", kNotLast + "錯誤,title"},
      {"a key with such a character before its end",
       "/update.vyh?title=PWNED&k=%E5e%D5%60%3D%3F%20or%201%3D1%20%23&v=zz", "", kNotLast},
      {"a column name ending in a lead byte", "/add.vyh", "title\xE5=x",
       "invalid name in SQL, a double-byte character is cut"},
      {"a key ending in a lead byte", "/update.vyh?title=PWNED&k=title%E5&v=one", "",
       "invalid name in SQL, a double-byte character is cut"},
  };
  for (const auto& c : cases) {
    const std::string page = Page(c.target, c.form);
    EXPECT_NE(page.find(c.error), std::string::npos) << c.what << ": " << page;
    EXPECT_EQ(page.find("id="), std::string::npos) << c.what << ": " << page;
    EXPECT_EQ(page.find("TOPSECRET"), std::string::npos) << c.what;
    EXPECT_EQ(News(), before) << c.what;
  }
  EXPECT_EQ(Page("/add.vyh", "title=three&body=third"), "id=3") << "the pages themselves work";
  EXPECT_EQ(Page("/update.vyh?title=TWO&k=id&v=2"), "1");
  EXPECT_EQ(News(), (Rows{{"1", "one", "first", ""}, {"2", "TWO", "second", ""}, {"3", "three", "third", ""}}));
}

// 錯 is E5 65, 誤 D5 60, 違 DF 60, 隸 EB 60, 靈 EC 60.
TEST_F(DaoSite, NamesWhoseCharactersEndInTheBackquotesByteWork) {
  const auto wide = [&] { return db_->Rows("select `錯誤`, `誤`, `違`, `隸`, `靈` from wide order by id"); };
  const std::string form = "錯誤=a&誤=b&違=c&隸=d&靈=e";
  EXPECT_EQ(Page("/wide_add.vyh", form), "1");
  EXPECT_EQ(Page("/wide_add.vyh", form), "2");
  EXPECT_EQ(wide(), (Rows{{"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}}));

  EXPECT_EQ(Page("/wide_update.vyh?違=C&k=" + Escaped("誤") + "&v=b"), "1");
  EXPECT_EQ(wide(), (Rows{{"a", "b", "C", "d", "e"}, {"a", "b", "C", "d", "e"}}));

  // In JSON, names are escapes of their UTF-16 form.
  EXPECT_EQ(Page("/wide_list.vyh?v=e"),
            "誤|違|錯誤|隸|靈|id|{\n   \"id\" : \"1\",\n   \"\\u8aa4\" : \"b\",\n   \"\\u9055\" : \"C\",\n"
            "   \"\\u932f\\u8aa4\" : \"a\",\n   \"\\u96b8\" : \"d\",\n   \"\\u9748\" : \"e\"\n}\n");

  EXPECT_EQ(Page("/wide_delete.vyh?k=" + Escaped("隸") + "&v=d"), "1");
  EXPECT_TRUE(wide().empty());
}

// 關 is EA 50: folding its second byte as a letter would make it 阷 (EA 70).
TEST_F(DaoSite, AColumnNamedWithACharacterKeepsItsName) {
  EXPECT_EQ(Page("/column.vyh"), "關|{\n   \"\\u95dc\" : \"1\"\n}\n");
}

}  // namespace
