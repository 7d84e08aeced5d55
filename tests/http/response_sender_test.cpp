// Sending responses whose bodies come from files: gathered with plain responses in order,
// and a connection given up, after the bytes the file still holds, when its file turns out
// shorter than announced.
#include "http/response_sender.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace {

// A file body as the server's file handler hands it over, mapped or sent with sendfile.
class TestFile final : public vyhttp_file {
 public:
  // The size is read once, when the object is built. A later truncate therefore leaves size_ and
  // the mapping at the original length, while the file itself holds fewer bytes.
  TestFile(const std::string& path, bool mapped) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    size_ = static_cast<size_t>(lseek(fd_, 0, SEEK_END));
    if (mapped) mapping_ = static_cast<const char*>(mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0));
  }
  int GetDescriptor() override { return fd_; }
  const char* GetMapping() override { return mapping_; }
  // The count starts at 0, and Release deletes the object when the count drops back to zero. The
  // destructor is private, so Release is the only way the object is freed.
  int32_t AddRef() override { return ++count_; }
  void Release() override {
    if (--count_ == 0) delete this;
  }

 private:
  ~TestFile() override {
    if (mapping_ != nullptr) munmap(const_cast<char*>(mapping_), size_);
    close(fd_);
  }

  int fd_;
  size_t size_ = 0;
  const char* mapping_ = nullptr;
  int32_t count_ = 0;
};

// Content-Length counts the in-memory body plus the file's length. With `last`, Connection is set
// before Content-Length, which puts it first in the head the tests expect. BuildResponse runs
// before the file body is attached.
CSocketRequest* Finished(uint64_t job, const std::string& body, vyhttp_file* file = nullptr, int64_t length = 0,
                         bool last = false) {
  auto* request = new CSocketRequest;
  request->SetIds(1, job);
  if (last) request->GetResponseHeaders()->Set("Connection", "close");
  request->GetResponseHeaders()->Set("Content-Length", std::to_string(body.size() + length).c_str());
  request->GetBody()->Append(body.data(), static_cast<int32_t>(body.size()));
  request->BuildResponse();
  request->SetBodyFile(file, length);
  return request;
}

// This is the expected head of a response with no Connection header.
std::string Head(size_t length) { return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n"; }

// Sends until done, stopped or failed; what the peer received, and how it ended.
struct Outcome {
  std::string received;
  bool allSent;
};

// Sending stops when nothing is pending, when AdvanceSent reports that the connection's last
// answer went out, or when a send returns 0 or less. Shutting the write side lets the recv loop
// see the end of the stream instead of blocking.
Outcome SendAll(CSocketConnection& connection, int peer) {
  Outcome outcome{"", false};
  for (;;) {
    if (connection.pending.empty()) {
      outcome.allSent = true;
      break;
    }
    ssize_t sent = SendFront(connection);
    if (sent <= 0) {
      EXPECT_NE(errno, EAGAIN) << "the peer's buffer holds every case";
      break;
    }
    // The connection's last answer went out: what follows it is never sent.
    if (AdvanceSent(connection, static_cast<size_t>(sent))) {
      outcome.allSent = true;
      break;
    }
  }
  shutdown(connection.socket, SHUT_WR);
  char chunk[65536];
  for (ssize_t n; (n = recv(peer, chunk, sizeof chunk, 0)) > 0;) outcome.received.append(chunk, static_cast<size_t>(n));
  return outcome;
}

TEST(ResponseSender, FileBodiesLeaveInOrderAndAShortFileEndsTheConnection) {
  TempFolder folder;
  std::string bytes(40000, 'f');
  // A repeating alphabet makes missing or misplaced bytes change the compared text.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  const struct {
    const char* name;
    bool mapped;
    off_t cutTo;  // -1: the file stays whole
  } cases[] = {
      {"mapped", true, -1},
      {"sendfile", false, -1},
      {"mapped, cut short", true, 10000},
      {"mapped, cut inside its last page", true, 39000},
      {"mapped, emptied", true, 0},
      {"sendfile, cut short", false, 10000},
      {"sendfile, emptied", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "body.bin";
    WriteWholeFile(path, bytes);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // 1 MiB buffers on both ends hold every case, so the sender never has to wait for the peer.
    int size = 1 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    CSocketConnection connection(1, pair[0], "127.0.0.1", 1, 0);
    TestFile* file = new TestFile(path, c.mapped);
    using State = CSocketConnection::State;
    connection.pending.push_back({1, State::kFinished, Finished(1, "before")});
    connection.pending.push_back({2, State::kFinished, Finished(2, "<", file, static_cast<int64_t>(bytes.size()))});
    connection.pending.push_back({3, State::kFinished, Finished(3, "after")});
    // The file is cut after it was opened and queued. The answer still announces 40001 bytes and
    // the file object still holds size 40000.
    if (c.cutTo >= 0) {
      ASSERT_EQ(truncate(path.c_str(), c.cutTo), 0);
    }

    Outcome outcome = SendAll(connection, pair[1]);
    const std::string whole = Head(6) + "before" + Head(1 + bytes.size()) + "<" + bytes + Head(5) + "after";
    if (c.cutTo < 0) {
      EXPECT_TRUE(outcome.allSent);
      EXPECT_TRUE(outcome.received == whole);
    } else {
      // The bytes the file still holds and nothing more, however they lie in the mapping.
      EXPECT_FALSE(outcome.allSent);
      // For a cut to 10000 this is 38 + 6 + 42 + 1 + 10000 = 10087 bytes. The answer after the
      // file is never sent and allSent stays false.
      const size_t held = Head(6).size() + 6 + Head(1 + bytes.size()).size() + 1 + static_cast<size_t>(c.cutTo);
      EXPECT_TRUE(outcome.received == whole.substr(0, held)) << outcome.received.size() << " bytes of " << held;
    }
    close(pair[1]);
  }
}

// The connection's last answer leaves whole, its file body with it, and nothing after it.
TEST(ResponseSender, TheLastAnswerLeavesWithItsFileAndAlone) {
  TempFolder folder;
  const std::string bytes(30000, 'l');
  const std::string path = folder / "last.bin";
  WriteWholeFile(path, bytes);
  for (bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "mapped" : "sendfile");
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int size = 1 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    CSocketConnection connection(1, pair[0], "127.0.0.1", 1, 0);
    using State = CSocketConnection::State;
    const int64_t length = static_cast<int64_t>(bytes.size());
    connection.pending.push_back({1, State::kFinished, Finished(1, "before")});
    connection.pending.push_back({2, State::kFinished, Finished(2, "<", new TestFile(path, mapped), length, true)});
    connection.pending.push_back({3, State::kFinished, Finished(3, "after")});
    Outcome outcome = SendAll(connection, pair[1]);
    EXPECT_TRUE(outcome.allSent);
    const std::string last = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(1 + bytes.size()) + "\r\n\r\n<" + bytes;
    EXPECT_TRUE(outcome.received == Head(6) + "before" + last);
    EXPECT_EQ(connection.pending.size(), 1u) << "the answer after it stays unsent";
    close(pair[1]);
  }
}

}  // namespace
