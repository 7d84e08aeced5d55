// Dates of HTTP headers, file extensions, UTF-8 text in the ANSI code page and error texts in HTML.
#include <gtest/gtest.h>

#include <string>

#include "server/file_utils.h"
#include "server/html_text.h"
#include "server/http_date.h"
#include "server/text_convert.h"

namespace {

using vyws::ConvertUtf8ToAnsi;

TEST(HttpDate, FormatsInUtcWithEnglishNames) {
  char text[kHttpDateSize];
  FormatHttpDate(1388563509, text);  // 2014-01-01 08:05:09 UTC
  EXPECT_STREQ(text, "Wed, 01 Jan 2014 08:05:09 GMT");
  FormatHttpDate(0, text);
  EXPECT_STREQ(text, "Thu, 01 Jan 1970 00:00:00 GMT");
  FormatHttpDate(951782400, text);  // a leap day
  EXPECT_STREQ(text, "Tue, 29 Feb 2000 00:00:00 GMT");
}

TEST(HttpDate, OnlyLongValuesAreParsed) {
  const std::string date = "Wed, 01 Jan 2014 08:05:09 GMT";
  const struct {
    std::string text;
    bool parsed;
  } cases[] = {
      {date, false},                                 // 29 characters: too short
      {date + "; length=1234", true},                // the old browsers' form
      {"Wed, 01 oct 2014 08:05:09 GMT; length=1234", false},  // month names match exactly
      {"Wed,01Jan2014080509GMT;length=123456789012", false},  // no space at all
      {"Wed, 01 Xyz 2014 08:05:09 GMT; length=1234", false},
      {"x                                      ", false},  // spaces run to the end
  };
  for (const auto& c : cases) {
    HttpDate parsed;
    EXPECT_EQ(ParseHttpDate(c.text.c_str(), &parsed), c.parsed) << c.text;
  }
  HttpDate parsed;
  ASSERT_TRUE(ParseHttpDate((date + "; length=1234").c_str(), &parsed));
  EXPECT_EQ(parsed.year, 2014);
  EXPECT_EQ(parsed.month, 1);
  EXPECT_EQ(parsed.day, 1);
  EXPECT_EQ(parsed.hour, 8);
  EXPECT_EQ(parsed.minute, 5);
  EXPECT_EQ(parsed.second, 9);
  int64_t seconds = 0;
  ASSERT_TRUE(HttpDateToSeconds(parsed, &seconds));
  EXPECT_EQ(seconds, 1388563509);
}

TEST(HttpDate, ImpossibleDatesHaveNoInstant) {
  const HttpDate impossible[] = {
      {2014, 4, 31, 0, 0, 0}, {2013, 2, 29, 0, 0, 0}, {2014, 1, 1, 25, 0, 0},
      {2014, 13, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0},     {2014, 1, 1, 0, 60, 0},
  };
  for (const HttpDate& date : impossible) {
    int64_t seconds = 0;
    EXPECT_FALSE(HttpDateToSeconds(date, &seconds)) << date.year << "-" << date.month << "-" << date.day;
  }
  int64_t seconds = 0;
  EXPECT_TRUE(HttpDateToSeconds({2012, 2, 29, 23, 59, 59}, &seconds));
}

TEST(FileExtension, LowerCasedAndCutAtEitherSeparator) {
  const struct {
    const char* path;
    const char* extension;
    const char* split;
  } cases[] = {
      {"/site/a.PNG", "png", "PNG"},
      {"c:\\site\\a.b.Html", "html", "Html"},
      {"/site.d/readme", "", ""},     // the dot belongs to a folder
      {"c:\\site.d\\readme", "", ""},
      {"/site/a.", "", ""},
      {"/site/a.abcdefghijklmnopqr", "abcdefghijklmnopqr", "abcdefghijklmnopqr"},  // 18
      {"/site/a.abcdefghijklmnopqrs", "", "abcdefghijklmnopqrs"},                // 19
      {"README", "readme", ""},       // no separator: the name is its own extension
  };
  for (const auto& c : cases) {
    char extension[kExtensionSize];
    GetFileExtension(c.path, extension);
    EXPECT_STREQ(extension, c.extension) << c.path;
    EXPECT_STREQ(SplitExtension(c.path), c.split) << c.path;
  }
}

TEST(Utf8, ConvertsToTheAnsiCodePage) {
  sstring target = "old";
  ConvertUtf8ToAnsi(target, sstring(""));
  EXPECT_TRUE(target.empty());
  ConvertUtf8ToAnsi(target, sstring("\xE4\xB8\xAD\xE6\x96\x87!"));
  EXPECT_STREQ(target.c_str(), "中文!");
  ConvertUtf8ToAnsi(target, sstring("\xE2\x82\xAC"));  // the euro sign is 0x80 in CP936
  EXPECT_STREQ(target.c_str(), "\x80");
}

// The call stack's line breaks stay markup; every other tag, or a break cut short, is text.
TEST(ErrorText, EscapesAllButTheLineBreaks) {
  const struct {
    std::string text;
    std::string html;
  } cases[] = {
      {"", ""},
      {"class \"<a>\" not exists", "class &quot;&lt;a&gt;&quot; not exists"},
      {"StartModuleCall<br/>\nobject(null)::[noclass].[nofunc]<br/>\n",
       "StartModuleCall<br/>\nobject(null)::[noclass].[nofunc]<br/>\n"},
      {"<br/><br/>&'", "<br/><br/>&amp;&#39;"},
      {"<br/<br>", "&lt;br/&lt;br&gt;"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeErrorText(c.text), c.html) << c.text;
}

}  // namespace
