// Request contexts and their session files: ids, reading, rewriting, touching, removing,
// and the sweep of idle files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server/request_context.h"
#include "server/session_file.h"
#include "server/session_id.h"
#include "server/session_sweep.h"
#include "tests/server/library_roots.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace {

// Both ids have the form IsSessionId accepts, as SessionIds checks. A session file's name in its
// folder is the id itself.
const char kId[] = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
const char kOtherId[] = "11111111-2222-4333-8444-555555555555";

// Sets the time of the entry itself (a link, not what it points at) the seconds before now.
void AgeEntry(const std::string& path, int64_t seconds, int64_t now = std::time(nullptr)) {
  // With now 1000 and seconds 100, both the access and the modification time become 900.
  const auto when = static_cast<time_t>(now - seconds);
  const timespec times[2] = {{when, 0}, {when, 0}};
  // AT_SYMLINK_NOFOLLOW ages a planted link itself and never its target, so a target whose time
  // stays unchanged was not touched through the link. The ASSERT returns only from this helper.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// stat follows links, unlike AgeEntry. For a link it reports the time of what the link points at.
int64_t ModifiedTimeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mtim.tv_sec;
}

class SessionFolder : public TempFolder {
 public:
  // A RequestContext on this folder loads LoadSession(id) from exactly this path, as the tests
  // below rely on.
  std::string File(const std::string& id) const { return *this / id; }
  bool Exists(const std::string& id) const { return std::filesystem::exists(File(id)); }
  // Sets the file's time the seconds before now (by default the current time).
  void Age(const std::string& name, int64_t seconds, int64_t now = std::time(nullptr)) const {
    AgeEntry(File(name), seconds, now);
  }
  int64_t ModifiedTime(const std::string& id) const { return ModifiedTimeOf(File(id)); }
};

// A listening socket's name stays in the folder after its descriptor is closed, and open()
// on it fails (ENXIO) instead of opening anything.
bool BindSocketAt(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for its ending zero, which the zeroed address already holds. A path as
  // long as the array is refused, not cut.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // Closing right after bind leaves the socket's name in the folder with no listener behind it.
  close(fd);
  return bound;
}

// Entries of a session folder that are not regular files, as whoever shares the folder
// could plant them, each with the FIFO a call reaching through it would wait on.
struct PlantedEntry {
  const char* label;
  std::string fifo;
};

class PlantedEntries {
 public:
  // The links planted later point into outside_, a second temporary folder. Their targets never
  // lie inside the folder being loaded or swept.
  explicit PlantedEntries(const SessionFolder& folder) : folder_(folder) {
    WriteWholeFile(outside_ / "secret", "session\n{\nk:secret\n}\n");
    // The FIFO has no writer. A plain open for reading blocks until one appears, which is the wait
    // ReturnsWithoutWaitingOn detects and then releases.
    EXPECT_EQ(mkfifo((outside_ / "pipe").c_str(), 0600), 0);
  }
  // Plants the kind of entry the label names at the name; false when the system does not
  // let the test make it (a device needs the right to make one).
  bool Plant(const std::string& label, const std::string& name) const {
    const std::string path = folder_.File(name);
    if (label == "a FIFO") return mkfifo(path.c_str(), 0600) == 0;
    if (label == "a folder") return mkdir(path.c_str(), 0700) == 0;
    if (label == "a link to a FIFO") return symlink((outside_ / "pipe").c_str(), path.c_str()) == 0;
    if (label == "a link to a session file") return symlink((outside_ / "secret").c_str(), path.c_str()) == 0;
    if (label == "a device") return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;  // as /dev/zero
    if (label == "a socket") return BindSocketAt(path);
    // Any label not listed plants nothing and reports failure.
    return false;
  }
  std::string FifoOf(const std::string& label, const std::string& name) const {
    // Only a link reaches its FIFO under another path. For kinds that are no FIFO, the release
    // loop's open fails or its byte waits on nobody.
    return label == "a link to a FIFO" ? outside_ / "pipe" : folder_.File(name);
  }
  // The file a link points at, never read or touched through it.
  std::string Secret() const { return outside_ / "secret"; }
  // Tests number the names they plant in this order.
  static constexpr const char* kKinds[] = {"a FIFO", "a folder", "a link to a FIFO", "a link to a session file",
                                           "a device", "a socket"};

 private:
  // This is held by reference, so a PlantedEntries must not outlive the SessionFolder it was built
  // on.
  const SessionFolder& folder_;
  TempFolder outside_;
};

// Runs the call on a thread of its own. When it has not returned within 10 s it waits on the
// FIFO: a byte written into it lets the call go, and the answer is false.
bool ReturnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& call) {
  std::atomic<bool> done{false};
  std::thread caller([&] {
    call();
    done = true;
  });
  // Polls up to 1000 times every 10 ms, about 10 s, and stops as soon as the call returns.
  for (int i = 0; i < 1000 && !done; ++i) usleep(10000);
  // The answer is taken before any release, so a call that only finished after the byte below
  // still counts as having waited.
  const bool returned = done;
  for (int i = 0; i < 1000 && !done; ++i) {
    // With O_NONBLOCK, open fails while nobody has the FIFO open for reading. The loop retries
    // every 10 ms until the stuck call opens it, then hands it one byte.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      if (write(fd, "x", 1) != 1) ADD_FAILURE() << "cannot release " << fifo;
      close(fd);
    }
    usleep(10000);
  }
  // The thread captures done and call by reference, so it is joined before both leave scope. A
  // call still blocked after the second loop keeps this join waiting.
  caller.join();
  return returned;
}

mode_t EntryType(const std::string& path) {
  struct stat info {};
  // lstat reports a link as a link, not as its target. 0 stands for a missing entry, so any
  // nonzero result means the entry still exists.
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Only hyphenated hex groups of the exact length pass, in either case. Refused are traversal,
// slashes, an encoded traversal, other file names, one digit short or over, an underscore for a
// hyphen and a letter outside hex.
TEST(SessionIds, OnlyTheFormTheServerMakes) {
  EXPECT_TRUE(IsSessionId(kId));
  EXPECT_TRUE(IsSessionId("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"));
  for (const char* refused : {"", "../VYAS.cfg", "a/b", "a\\b", "%2e%2e%2f", "VYAS.cfg", "session",
                              "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D", "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D34",
                              "0A1B2C3D_4E5F-4A6B-8C7D-8E9FA0B1C2D3", "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2G3"}) {
    EXPECT_FALSE(IsSessionId(refused)) << refused;
  }
  EXPECT_FALSE(IsSessionId(nullptr));
  // A temporary name is an id, ".tmp" and six more characters. A bare ".tmp", a slash among the
  // six, a prefix that is no id and another suffix are all refused.
  EXPECT_TRUE(IsSessionTemporaryName((std::string(kId) + ".tmpAb12Xy").c_str()));
  for (const std::string& refused : {std::string(kId) + ".tmp", std::string(kId) + ".tmpAb12X/",
                                    std::string("notanid.tmpAb12Xy"), std::string(kId) + ".bakAb12Xy"}) {
    EXPECT_FALSE(IsSessionTemporaryName(refused.c_str())) << refused;
  }
}

// A context becomes the thread's current one when constructed. It clears the slot on End or, when
// End never ran, on destruction.
TEST(RequestContexts, TakeAndLeaveTheThreadsSlot) {
  EXPECT_EQ(RequestContext::Current(), nullptr);
  {
    RequestContext context("/nowhere");
    EXPECT_EQ(RequestContext::Current(), &context);
    context.End();
    EXPECT_EQ(RequestContext::Current(), nullptr);
  }
  {
    RequestContext abandoned("/nowhere");
  }
  EXPECT_EQ(RequestContext::Current(), nullptr) << "a context that never ended leaves the slot too";
}

TEST(RequestContexts, AChangedSessionIsRewrittenForTheServerOnly) {
  SessionFolder folder;
  WriteWholeFile(folder.File(kId), "session\n{\nname:old\n}\n");
  RequestContext context(folder.path().c_str());
  context.LoadSession(kId);
  EXPECT_STREQ(context.GetSessionId().c_str(), kId);
  EXPECT_STREQ(context.GetValue("NAME").c_str(), "old") << "keys compare lower-cased";
  context.SetValue("Name", "Ann Lee");
  context.SetValue("b", "");
  context.SetValue("A", "p q\\");
  context.SetValue("role", "user");
  EXPECT_EQ(context.GetValue("missing").get(), nullptr);
  context.End();
  EXPECT_EQ(ReadWholeFile(folder.File(kId)),
            "session\n{\na:\"p q\\\\\"\nb:\"\"\nname:\"Ann Lee\"\nrole:user\n}\n");
  struct stat info {};
  ASSERT_EQ(stat(folder.File(kId).c_str(), &info), 0);
  // 0600 leaves the file readable and writable by its owner only. The single entry left shows the
  // write's temporary file is gone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file";

  RequestContext next(folder.path().c_str());
  next.LoadSession(kId);
  // Reading back proves the doubled backslash is undone and does not escape the closing quote,
  // which would swallow the role key after it.
  EXPECT_STREQ(next.GetValue("a").c_str(), "p q\\");
  EXPECT_STREQ(next.GetValue("role").c_str(), "user") << "a value ending in a backslash keeps the keys after it";
  next.End();
}

TEST(RequestContexts, EverySessionKeyAndValueComesBack) {
  std::string allBytes;
  // Every byte value except zero, because keys and values are passed as C strings that would end
  // at it.
  for (int b = 1; b <= 0xFF; ++b) allBytes += static_cast<char>(b);
  const std::vector<std::string> texts = {
      "k y\\", "k\"y", "my prop", "\\", "\"", "a:b", "#c", "{d}", "", "\x95\x5C", "\x95\x5C \x81\x7D", "\x81\x7D",
      "c:\\web\\", allBytes};
  SessionFolder folder;
  WriteWholeFile(folder.File(kId), "session\n{\n}\n");
  RequestContext context(folder.path().c_str());
  context.LoadSession(kId);
  for (size_t i = 0; i < texts.size(); ++i) {
    // Each key gets the text at the mirrored position as its value, so every text is both key and
    // value. With 14 texts, "k y\" gets allBytes and allBytes gets "k y\".
    context.SetValue(texts[i].c_str(), texts[texts.size() - 1 - i].c_str());
  }
  context.SetValue("~last", "kept");
  context.End();

  RequestContext next(folder.path().c_str());
  next.LoadSession(kId);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(std::string(next.GetValue(texts[i].c_str()).c_str()), texts[texts.size() - 1 - i]) << "key " << texts[i];
  }
  EXPECT_STREQ(next.GetValue("~last").c_str(), "kept") << "no key swallows the ones after it";
  next.End();
}

// Aging both files 100 s back makes the touch at End show as a newer modification time while the
// bytes stay the same.
TEST(RequestContexts, ARequestThatOnlyReadsTouchesTheFile) {
  SessionFolder folder;
  // Two bodies, neither named session. Only the first is read.
  const std::string content = "other\n{\nk:v\n}\nsecond\n{\nk:w\n}\n";
  WriteWholeFile(folder.File(kId), content);
  WriteWholeFile(folder.File(kOtherId), "");
  folder.Age(kId, 100);
  folder.Age(kOtherId, 100);
  const int64_t before = folder.ModifiedTime(kId);
  for (const char* id : {kId, kOtherId}) {
    RequestContext context(folder.path().c_str());
    context.LoadSession(id);
    EXPECT_STREQ(context.GetSessionId().c_str(), id);
    // Compares pointers, which works because id points at the kId array itself.
    if (id == kId) {
      EXPECT_STREQ(context.GetValue("k").c_str(), "v") << "the first body, whatever its name";
    }
    context.End();
  }
  EXPECT_EQ(ReadWholeFile(folder.File(kId)), content);
  EXPECT_GT(folder.ModifiedTime(kId), before);
  EXPECT_EQ(ReadWholeFile(folder.File(kOtherId)), std::string(1, '\0')) << "an empty file becomes one zero byte";
}

TEST(RequestContexts, IdsThatNameNoSessionFileGiveNoSession) {
  SessionFolder folder;
  // The session folder is sub/a, so "../VYAS.cfg" and "../plain" would reach files in sub if
  // joined as paths. kId has the right form but no file.
  std::filesystem::create_directories(folder / "sub/a");
  WriteWholeFile(folder / "sub/VYAS.cfg", "config\n{\n}\n");
  WriteWholeFile(folder / "sub/a/b", "b\n{\n}\n");
  WriteWholeFile(folder / "sub/plain", "plain\n{\n}\n");
  const std::string sessions = folder / "sub/a";
  for (const char* id : {"../VYAS.cfg", "b/../b", "../plain", "%2e%2e%2f", "", kId}) {
    RequestContext context(sessions.c_str());
    context.LoadSession(id);
    EXPECT_TRUE(context.GetSessionId().empty()) << id;
    // A value set without a session must write nothing at End. The checks after the loop confirm
    // that sub's files are unchanged and that kId was not created.
    context.SetValue("k", "v");
    context.End();
  }
  RequestContext shared((folder / "sub").c_str());
  shared.LoadSession("plain");
  EXPECT_TRUE(shared.GetSessionId().empty()) << "a file of another form in a shared folder is no session";
  shared.End();
  EXPECT_EQ(ReadWholeFile(folder / "sub/VYAS.cfg"), "config\n{\n}\n");
  EXPECT_EQ(ReadWholeFile(folder / "sub/plain"), "plain\n{\n}\n");
  EXPECT_FALSE(folder.Exists("sub/a/" + std::string(kId))) << "a missing session is not created by a touch";
}

TEST(RequestContexts, EntriesThatAreNoRegularFileAreNoSession) {
  SessionFolder folder;
  PlantedEntries planted(folder);
  // Aging the target 100 s back makes any touch through a link show as a changed time.
  AgeEntry(planted.Secret(), 100);
  const int64_t secretTime = ModifiedTimeOf(planted.Secret());
  int id = 0;
  for (const std::string kind : PlantedEntries::kKinds) {
    // Each kind gets its own well-formed id whose last digit is its place in kKinds, so a refusal
    // cannot come from the id's form.
    const std::string name = "00000000-0000-4000-8000-00000000000" + std::to_string(id++);
    if (!planted.Plant(kind, name)) {
      // Only a device may fail to be made, since that needs the right to create one. Any other
      // failure is a test error.
      EXPECT_EQ(kind, "a device") << "cannot plant " << kind;
      continue;
    }
    const mode_t type = EntryType(folder.File(name));
    bool loaded = true;
    // Load and End both run inside the watch, so neither may open a FIFO, whether planted directly
    // or behind a link.
    EXPECT_TRUE(ReturnsWithoutWaitingOn(planted.FifoOf(kind, name), [&] {
      RequestContext context(folder.path().c_str());
      context.LoadSession(name.c_str());
      loaded = !context.GetSessionId().empty();
      context.End();
    })) << kind;
    EXPECT_FALSE(loaded) << kind;
    // The same lstat type shows the entry was neither removed nor replaced by a regular file.
    EXPECT_EQ(EntryType(folder.File(name)), type) << kind << " stays as it was";
  }
  EXPECT_EQ(ReadWholeFile(planted.Secret()), "session\n{\nk:secret\n}\n");
  EXPECT_EQ(ModifiedTimeOf(planted.Secret()), secretTime) << "not touched through the link";
  sobject<SConfig::SBody> body;
  // ReadSessionFile also refuses character devices given directly by path.
  for (const char* device : {"/dev/zero", "/dev/null"}) EXPECT_FALSE(ReadSessionFile(device, &body)) << device;
}

// The page runs while whoever shares the folder replaces its session file: the end of the
// request neither waits on what it finds nor touches a file through a link.
TEST(RequestContexts, ASessionFileReplacedWhileThePageRunsIsNotTouched) {
  SessionFolder folder;
  PlantedEntries planted(folder);
  AgeEntry(planted.Secret(), 100);
  const int64_t secretTime = ModifiedTimeOf(planted.Secret());
  for (const std::string kind : PlantedEntries::kKinds) {
    // Each round loads a fresh regular file, then swaps it for the planted entry between load and
    // End.
    WriteWholeFile(folder.File(kId), "session\n{\n}\n");
    RequestContext context(folder.path().c_str());
    context.LoadSession(kId);
    ASSERT_STREQ(context.GetSessionId().c_str(), kId);
    std::filesystem::remove(folder.File(kId));
    if (!planted.Plant(kind, kId)) {
      EXPECT_EQ(kind, "a device") << "cannot plant " << kind;
      context.End();
      continue;
    }
    const mode_t type = EntryType(folder.File(kId));
    RequestContext::Ending ending;
    EXPECT_TRUE(ReturnsWithoutWaitingOn(planted.FifoOf(kind, kId), [&] { ending = context.End(); })) << kind;
    EXPECT_EQ(EntryType(folder.File(kId)), type) << kind << " stays as it was";
    // The Ending reports success, so a swapped entry never turns into a failed request.
    EXPECT_TRUE(ending.saved && ending.error == 0) << kind << ": someone else's entry, no failure of the request";
    // Clears the entry so the next kind can be planted under the same id.
    std::filesystem::remove(folder.File(kId));
  }
  EXPECT_EQ(ReadWholeFile(planted.Secret()), "session\n{\nk:secret\n}\n");
  EXPECT_EQ(ModifiedTimeOf(planted.Secret()), secretTime) << "not touched through the link";
}

TEST(RequestContexts, NewAndRemovedSessions) {
  vybase* base = server_test::BaseRoot();
  ASSERT_NE(base, nullptr);
  SessionFolder folder;
  WriteWholeFile(folder.File(kId), "session\n{\nk:kept\n}\n");

  RequestContext context(folder.path().c_str());
  // Checked before any session is loaded: without a base, NewSession yields no identifier.
  EXPECT_FALSE(context.NewSession(nullptr)) << "no identifier without VyBase";
  context.LoadSession(kId);
  ASSERT_TRUE(context.NewSession(base));
  const std::string first = context.GetSessionId().c_str();
  // Two new sessions in one request. Only the id current at End gets a file, and kId's file is
  // left as it was.
  ASSERT_TRUE(context.NewSession(base));
  const std::string second = context.GetSessionId().c_str();
  EXPECT_TRUE(IsSessionId(first.c_str())) << first;
  EXPECT_NE(first, second);
  EXPECT_EQ(context.GetValue("k").get(), nullptr) << "a new session starts empty";
  context.End();
  EXPECT_EQ(ReadWholeFile(folder.File(kId)), "session\n{\nk:kept\n}\n") << "the previous session's file stays";
  EXPECT_FALSE(folder.Exists(first)) << "only the last new session is written";
  EXPECT_EQ(ReadWholeFile(folder.File(second)), "session\n{\n}\n");

  RequestContext made(folder.path().c_str());
  ASSERT_TRUE(made.NewSession(base));
  const std::string madeId = made.GetSessionId().c_str();
  made.SetValue("x", "1");
  // MarkRemoved only marks the session. Values stay readable, and the file is dealt with at End.
  made.MarkRemoved();
  EXPECT_STREQ(made.GetValue("x").c_str(), "1") << "values stay readable until the request ends";
  made.End();
  EXPECT_FALSE(folder.Exists(madeId)) << "made and removed in one request: never written";

  RequestContext removing(folder.path().c_str());
  removing.LoadSession(kId);
  removing.MarkRemoved();
  removing.End();
  EXPECT_FALSE(folder.Exists(kId));
}

// The end says when the page's change of the session was not kept, and why; a session only
// read that cannot be touched is still saved, with the reason beside it.
TEST(RequestContexts, AnEndThatCannotKeepTheSessionSaysWhy) {
  // Each case loads kId, applies one page action, then changes the folder in one of three ways:
  // deleting it, replacing it with a regular file, or recreating it empty. For example, a session
  // only read with a file in the folder's place gives saved true with ENOTDIR.
  enum class Page { kMakesOne, kChangesIt, kRemovesIt, kReadsIt };
  enum class Folder { kMissing, kAFile, kSessionGone };
  const struct {
    const char* label;
    Page page;
    Folder folder;
    bool saved;
    int error;
  } cases[] = {
      {"a new session, no folder", Page::kMakesOne, Folder::kMissing, false, ENOENT},
      {"a new session, a file for a folder", Page::kMakesOne, Folder::kAFile, false, ENOTDIR},
      {"a changed session, a file for a folder", Page::kChangesIt, Folder::kAFile, false, ENOTDIR},
      {"a removed session, a file for a folder", Page::kRemovesIt, Folder::kAFile, false, ENOTDIR},
      {"a session read, a file for a folder", Page::kReadsIt, Folder::kAFile, true, ENOTDIR},
      {"a removed session already gone", Page::kRemovesIt, Folder::kSessionGone, true, 0},
      {"a session read and gone meanwhile", Page::kReadsIt, Folder::kSessionGone, true, 0},
  };
  for (const auto& c : cases) {
    SessionFolder folder;
    const std::string sessions = folder / "sessions";
    std::filesystem::create_directory(sessions);
    WriteWholeFile(sessions + "/" + kId, "session\n{\nk:v\n}\n");
    RequestContext context(sessions.c_str());
    context.LoadSession(kId);
    ASSERT_STREQ(context.GetValue("k").c_str(), "v") << c.label;
    if (c.page == Page::kMakesOne) {
      ASSERT_TRUE(context.NewSession(server_test::BaseRoot())) << c.label;
    }
    if (c.page == Page::kChangesIt) context.SetValue("k", "w");
    if (c.page == Page::kRemovesIt) context.MarkRemoved();
    // Runs after the page action and before End, as if the folder changed while the page ran.
    std::filesystem::remove_all(sessions);
    if (c.folder == Folder::kAFile) WriteWholeFile(sessions, "");
    if (c.folder == Folder::kSessionGone) std::filesystem::create_directory(sessions);
    const RequestContext::Ending ending = context.End();
    EXPECT_EQ(ending.saved, c.saved) << c.label;
    EXPECT_EQ(ending.error, c.error) << c.label << ": " << std::strerror(ending.error);
    if (c.folder == Folder::kSessionGone) {
      // A touch of a file that is gone must not recreate it.
      EXPECT_FALSE(std::filesystem::exists(sessions + "/" + kId)) << c.label << ": a touch makes no file";
    }
  }
}

TEST(SessionSweep, DeletesIdleSessionFilesOnly) {
  SessionFolder folder;
  // One now is used for both aging and the sweep, so the ages of 1200 s and 1199 s are exact and
  // the cut lies between them.
  const int64_t now = std::time(nullptr);
  const std::string temporary = std::string(kId) + ".tmpAb12Xy";
  // Two session ids, a write's temporary name and two names of other forms, all given the same
  // age.
  for (const std::string& name : {std::string(kId), std::string(kOtherId), temporary, std::string("notes"),
                                  std::string(kId) + ".bak"}) {
    WriteWholeFile(folder.File(name), "x");
    folder.Age(name, 1200, now);
  }
  std::filesystem::create_directories(folder / "sub");
  folder.Age(kOtherId, 1199, now);
  // A predicate returning true lets the sweep go on. The later false stops it before kOtherId,
  // aged 5000 s, is removed.
  SweepSessionFolder(folder.path().c_str(), now, [] { return true; });
  EXPECT_FALSE(folder.Exists(kId)) << "idle for 1200 s";
  EXPECT_FALSE(folder.Exists(temporary)) << "a stale temporary file of a session write";
  EXPECT_TRUE(folder.Exists(kOtherId)) << "idle for 1199 s";
  EXPECT_TRUE(folder.Exists("notes")) << "the folder may be shared";
  EXPECT_TRUE(folder.Exists(std::string(kId) + ".bak"));
  EXPECT_TRUE(folder.Exists("sub"));

  folder.Age(kOtherId, 5000);
  SweepSessionFolder(folder.path().c_str(), std::time(nullptr), [] { return false; });
  EXPECT_TRUE(folder.Exists(kOtherId)) << "a stopping thread stops sweeping";
  // A missing folder: the call must simply return.
  SweepSessionFolder((folder / "none").c_str(), std::time(nullptr), [] { return true; });
}

TEST(SessionSweep, LeavesWhatIsNoRegularFile) {
  SessionFolder folder;
  PlantedEntries planted(folder);
  AgeEntry(planted.Secret(), 5000);
  std::vector<std::string> names;
  for (const std::string kind : PlantedEntries::kKinds) {
    // Numbering by names.size() skips a kind that could not be planted, so names holds exactly the
    // entries made.
    const std::string name = "00000000-0000-4000-8000-00000000000" + std::to_string(names.size());
    if (!planted.Plant(kind, name)) continue;
    // Ages each entry, links included, well past the idle limit, so only its kind can keep it.
    folder.Age(name, 5000);
    names.push_back(name);
  }
  WriteWholeFile(folder.File(kId), "x");
  folder.Age(kId, 5000);
  SweepSessionFolder(folder.path().c_str(), std::time(nullptr), [] { return true; });
  EXPECT_FALSE(folder.Exists(kId)) << "an idle session file goes";
  // A nonzero type means the entry is still there, the socket's name and the links included.
  for (const std::string& name : names) EXPECT_NE(EntryType(folder.File(name)), 0u) << name << " stays";
  EXPECT_TRUE(std::filesystem::exists(planted.Secret()));
}

TEST(SessionSweep, EveryFiveMinutesOnceTheServerHasStarted) {
  // load + 300000 passes 2^32, so Due must compare unsigned differences. 299999 ticks after load
  // is not due, and 300000 is.
  const uint32_t load = 0xFFFFFF00u;  // the tick count wraps during the first period
  SweepSchedule schedule(load);
  EXPECT_FALSE(schedule.Due(load + 299999u, true));
  EXPECT_TRUE(schedule.Due(load + 300000u, true));
  // The second argument says whether the server has started. Without it nothing is due, even
  // 900000 after load.
  EXPECT_FALSE(schedule.Due(load + 900000u, false)) << "not before the first start";
  // Done restarts the count at its argument, so the next sweep is due 300000 later, at load +
  // 1200000.
  schedule.Done(load + 900000u);
  EXPECT_FALSE(schedule.Due(load + 1199999u, true)) << "counted from the end of the previous sweep";
  EXPECT_TRUE(schedule.Due(load + 1200000u, true));
}

}  // namespace
