// The daily log: its entry format, the writer's interval, stop, midnight and the bound.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "server/daily_log.h"
#include "server/log_object.h"
#include "server/server_log.h"
#include "server/server_state.h"
#include "tests/common/thrown_text.h"
#include "tests/support/test_files.h"
#include "tests/support/temp_folder.h"

namespace {

platform::SystemTime At(int day, int hour, int minute, int second, int ms) {
  return platform::SystemTime{2026, 3, day, hour, minute, second, ms, 0};
}

// A clock the test moves; the writer thread reads it too.
class TestClock {
 public:
  void Set(const platform::SystemTime& time) {
    std::lock_guard<std::mutex> guard(lock_);
    time_ = time;
  }
  CLog::Clock Reader() {
    return [this] {
      std::lock_guard<std::mutex> guard(lock_);
      return time_;
    };
  }

 private:
  std::mutex lock_;
  platform::SystemTime time_ = At(5, 10, 0, 0, 0);
};

std::string ReadAll(const std::string& path) { return ReadWholeFile(path); }

TEST(DailyLog, EntriesCarryTheStampAndTagAndNoTrailingBreak) {
  TempFolder folder;
  TestClock clock;
  CLog log({.lines = 100}, clock.Reader());
  ASSERT_TRUE(log.Start(folder.path().c_str()));
  clock.Set(At(5, 9, 4, 7, 31));
  log.Write("started", 0);
  log.Write("slow disk", 1);
  log.Write("\xb4\xed\xce\xf3", 2);  // written as the bytes it is
  log.Write("down", 3);
  log.Write("odd level", 7);
  log.Stop();
  EXPECT_EQ(ReadAll(folder / "VYAS20260305.log"),
            "\r\n[09:04:07.031] <infor> started"
            "\r\n[09:04:07.031] <warnn> slow disk"
            "\r\n[09:04:07.031] <error> \xb4\xed\xce\xf3"
            "\r\n[09:04:07.031] <fatal> down"
            "\r\n[09:04:07.031] <infor> odd level");
}

TEST(DailyLog, TheWriterAppendsAboutOnceASecond) {
  TempFolder folder;
  CLog log;
  ASSERT_TRUE(log.Start(folder.path().c_str()));
  log.Write("first", 0);
  const std::string name = folder / CLog::FileNameFor(platform::LocalNow());
  // The writer flushes every 1.1 s; the file may be there before its line is, and a loaded
  // machine may take much longer, so the wait is for the line, within a wide bound.
  std::string text;
  for (int i = 0; i < 300 && text.find("<infor> first") == std::string::npos; ++i) {
    platform::SleepMs(100);
    if (std::filesystem::exists(name)) text = ReadAll(name);
  }
  EXPECT_NE(text.find("<infor> first"), std::string::npos) << "written without a stop";
  log.Write("second", 2);
  log.Stop();
  const std::string after = ReadAll(name);
  EXPECT_EQ(after.rfind("<error> second"), after.size() - 14) << "the stop writes what is queued";
  EXPECT_EQ(after.find("first"), after.rfind("first")) << "nothing is written twice";
}

TEST(DailyLog, EntriesQueuedBeforeMidnightGoToTheNewDaysFile) {
  TempFolder folder;
  TestClock clock;
  CLog log({.lines = 100}, clock.Reader());
  ASSERT_TRUE(log.Start(folder.path().c_str()));
  clock.Set(At(5, 23, 59, 59, 900));
  log.Write("late", 0);
  log.Flush();
  log.Write("at midnight", 0);
  clock.Set(At(6, 0, 0, 0, 100));
  log.Stop();
  EXPECT_EQ(ReadAll(folder / "VYAS20260305.log"), "\r\n[23:59:59.900] <infor> late");
  EXPECT_EQ(ReadAll(folder / "VYAS20260306.log"), "\r\n[23:59:59.900] <infor> at midnight");
}

// A folder that is missing and a file whose writes fail (a full disk, here the day's file
// standing for /dev/full) keep the same bounded queue, written with the count of what was
// dropped once the file can be written.
TEST(DailyLog, AnUnwritableFileKeepsABoundedQueueAndCountsWhatItDrops) {
  struct Case {
    const char* label;
    void (*fail)(const std::string& folder);
    void (*mend)(const std::string& folder);
  };
  const Case cases[] = {
      {"a missing folder", [](const std::string&) {},
       [](const std::string& folder) {
         EXPECT_FALSE(std::filesystem::exists(folder)) << "the log never makes its folder";
         std::filesystem::create_directory(folder);
       }},
      {"a file whose writes fail",
       [](const std::string& folder) {
         std::filesystem::create_directory(folder);
         std::filesystem::create_symlink("/dev/full", folder + "/VYAS20260305.log");
       },
       [](const std::string& folder) { std::filesystem::remove(folder + "/VYAS20260305.log"); }},
  };
  // Bounded in lines, or in the bytes of the lines' texts: the same three one-byte lines fit.
  const LogQueueLimit limits[] = {{.lines = 3}, {.lines = 100, .bytes = 3}};
  for (const Case& c : cases) {
    for (const LogQueueLimit& limit : limits) {
      SCOPED_TRACE(limit.bytes);
      TempFolder root;
      const std::string folder = root / "logs";
      c.fail(folder);
      TestClock clock;
      CLog log(limit, clock.Reader());
      ASSERT_TRUE(log.Start(folder.c_str()));
      log.Write("a", 0);
      log.Flush();
      for (const char* text : {"b", "c", "d", "e"}) log.Write(text, 0);
      log.Flush();
      c.mend(folder);
      log.Write("f", 0);  // dropped too: the queue is still full
      log.Stop();
      EXPECT_EQ(ReadAll(folder + "/VYAS20260305.log"),
                "\r\n[10:00:00.000] <infor> a\r\n[10:00:00.000] <infor> b\r\n[10:00:00.000] <infor> c"
                "\r\n[10:00:00.000] <warnn> log queue full: 3 entries dropped")
          << c.label;
    }
  }
}

// An open that fails for another reason than a missing file (here the first, as one fails
// when no descriptor is left) leaves the day's file as it was and keeps the lines queued;
// a later flush appends them after the earlier ones.
TEST(DailyLog, AFailedOpenLeavesTheDaysFileAndKeepsTheLines) {
  TempFolder folder;
  const std::string name = folder / "VYAS20260305.log";
  const std::string earlier = "\r\n[09:00:00.000] <error> earlier";
  WriteWholeFile(name, earlier);
  TestClock clock;
  int opens = 0;  // counted under the queue's lock, whichever thread flushes
  CLog log({.lines = 100}, clock.Reader(), [&](XFile& file, const char* path, uint32_t disposition) {
    if (++opens == 1) {
      errno = EMFILE;
      return false;
    }
    return CLog::OpenForLog(file, path, disposition);
  });
  ASSERT_TRUE(log.Start(folder.path().c_str()));
  log.Write("queued", 2);
  log.Flush();
  EXPECT_EQ(ReadAll(name).rfind(earlier, 0), 0u) << "the failed open emptied the file";
  log.Write("next", 0);
  log.Stop();
  EXPECT_GE(opens, 2);
  EXPECT_EQ(ReadAll(name), earlier + "\r\n[10:00:00.000] <error> queued\r\n[10:00:00.000] <infor> next");
}

class LogObject : public testing::Test {
 protected:
  void TearDown() override {
    StopServerLog();
    FreeSettings();
  }
  int Call(const char* name, std::initializer_list<VmDataImpl> args) {
    std::vector<_vm_data> argv(args.begin(), args.end());
    _vm_data out = VmNull();
    log_->Call(&out, name, static_cast<int32_t>(argv.size()), argv.data());
    return out.i;
  }
  sobject<Script_Log> log_{new Script_Log};
};

TEST_F(LogObject, WritesOneMarkedEntryPerArgumentAtTheMethodsLevel) {
  TempFolder folder;
  EXPECT_EQ(Call("Infor", {TextValue("never started")}), 1) << "no settings: nothing written";
  CreateSettings();
  ASSERT_TRUE(StartServerLog(folder.path().c_str(), {.lines = 100}));
  EXPECT_EQ(Call("Error", {TextValue("disk full"), VmDataImpl(VmInt(3))}), 1);
  EXPECT_EQ(Call("Warning", {TextValue("w")}), 1);
  EXPECT_EQ(Call("Infor", {}), 1);
  Settings()->loggingEnabled = false;
  EXPECT_EQ(Call("Infor", {TextValue("disabled")}), 1);
  EXPECT_EQ(ThrownText([&] { Call("warning", {TextValue("x")}); }), "Log.warning() not implement!");
  const std::string name = folder / CLog::FileNameFor(platform::LocalNow());
  StopServerLog();
  const std::string text = ReadAll(name);
  std::string tags;
  for (size_t at = text.find("] "); at != std::string::npos; at = text.find("] ", at + 1)) {
    tags += text.substr(at + 2, text.find_first_of("\r", at) - at - 2) + "|";
  }
  EXPECT_EQ(tags, "<error> !!!AppLog!!! disk full|<error> !!!AppLog!!! 3|<warnn> !!!AppLog!!! w|");
}

}  // namespace
