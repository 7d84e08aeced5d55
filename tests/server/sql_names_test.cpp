// Names written into SQL text: quoted by character, cut characters refused.
#include "server/sql_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/thrown_text.h"

namespace {

const char kCut[] = "invalid name in SQL, a double-byte character is cut: ";
const char kNotLast[] = "invalid name in SQL, a character whose second byte is 0x60 is not the last: ";

// 錯 is E5 65, 誤 D5 60, 違 DF 60, 隸 EB 60, 靈 EC 60: the second byte of the last four is
// the backquote's.
TEST(SqlNames, ABackquoteIsDoubledOnlyWhenItStandsAlone) {
  struct {
    const char* what;
    std::string name;
    std::string quoted;
  } cases[] = {
      {"plain", "title", "`title`"},
      {"a backquote", "a`b", "`a``b`"},
      {"a name ending in a character ending in 0x60", "錯誤", "`錯誤`"},
      {"such a character alone", "靈", "`靈`"},
      {"a backquote then such a character", "`誤", "```誤`"},
      {"a lead byte and a backquote are one character", "x\xE5`", "`x\xE5``"},
      {"the attack on Add: the name stays one name",
       "錯,title) values(?,(select s from secret)) -- ", "`錯,title) values(?,(select s from secret)) -- `"},
      {"the attack on Update", "錯=? or 1=1 #", "`錯=? or 1=1 #`"},
      {"a dot belongs to a column name", "a.b", "`a.b`"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedSqlName(c.name), c.quoted) << c.what;
}

TEST(SqlNames, TableNamesAreQuotedPartByPart) {
  struct {
    std::string name;
    std::string quoted;
  } cases[] = {
      {"news", "`news`"},
      {"db.news", "`db`.`news`"},
      {"庫.錯誤", "`庫`.`錯誤`"},
      {"誤.x", "`誤`.`x`"},
      {"a`.x", "`a```.`x`"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedSqlTableName(c.name), c.quoted) << c.name;
}

// The error writes the cut lead byte out, so that it cannot take the error text's next
// character (here "]" of the page's error line) into a character of its own.
TEST(SqlNames, ANameWithACutCharacterIsRefused) {
  struct {
    std::string name;
    std::string shown;
  } columns[] = {{"title\xE5", "title\\xE5"}, {"\xE5", "\\xE5"}, {"a\xE5,b", "a\\xE5,b"}, {"錯\x81", "錯\\x81"}},
    tables[] = {{"news\xE5", "news\\xE5"}, {"db\xE5.news", "db\\xE5.news"}, {"db.\xE5", "db.\\xE5"}};
  for (const auto& c : columns) EXPECT_EQ(ThrownText([&] { QuotedSqlName(c.name); }), kCut + c.shown) << c.shown;
  for (const auto& c : tables) EXPECT_EQ(ThrownText([&] { QuotedSqlTableName(c.name); }), kCut + c.shown) << c.shown;
}

// MariaDB drops the byte after a 0x60 that ends a character as it copies a quoted name, so
// such a character followed by anything in the same quotes names another column.
TEST(SqlNames, ACharacterEndingIn0x60IsRefusedBeforeTheNamesEnd) {
  for (const std::string name : {"誤x", "誤1", "靈活", "誤違隸靈", "誤`", "錯誤,title", "錯誤=? or 1=1 #"}) {
    EXPECT_EQ(ThrownText([&] { QuotedSqlName(name); }), kNotLast + name) << name;
  }
  for (const std::string name : {"誤x.news", "db.誤1", "誤`.x"}) {
    EXPECT_EQ(ThrownText([&] { QuotedSqlTableName(name); }), kNotLast + name) << name;
  }
}

}  // namespace
