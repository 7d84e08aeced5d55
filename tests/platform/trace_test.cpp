/*
 * Checks trace output through a sink that collects each delivered line. It covers printf-style
 * formatting, one whole line even past 5000 characters, TraceText passing percent signs through
 * unread, and no delivery once the sink is cleared. The fixture clears the sink in TearDown, so
 * the sink never outlives the lines_ vector its lambda captures.
 */
#include "platform/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TraceCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetTraceSink([this](const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override { platform::SetTraceSink(nullptr); }

  std::vector<std::string> lines_;
};

TEST_F(TraceCapture, FormatsPrintfStyle) {
  platform::Trace("code:[%d] desc:[%s]", 7, "x");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "code:[7] desc:[x]");
}

TEST_F(TraceCapture, LongLinesArriveWhole) {
  const std::string text(5000, 'a');
  platform::Trace("<%s>", text.c_str());
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "<" + text + ">");
}

TEST_F(TraceCapture, TextIsNeverReadAsAFormat) {
  platform::TraceText("100%s %d %n");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "100%s %d %n");
}

TEST_F(TraceCapture, ChineseTextKeepsItsAnsiBytes) {
  platform::TraceText("内存溢出");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "\xC4\xDA\xB4\xE6\xD2\xE7\xB3\xF6");
}

TEST(Trace, RemovingTheSinkStopsCapture) {
  std::vector<std::string> lines;
  platform::SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
  // TraceEnabled reports true while a sink is installed.
  EXPECT_TRUE(platform::TraceEnabled());
  platform::SetTraceSink(nullptr);
  platform::TraceText("after");
  EXPECT_TRUE(lines.empty());
}

}  // namespace
