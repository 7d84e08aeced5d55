#include "http/response_sender.h"

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kPartsPerSend = 64;
// One sendfile call moves at most this much, so that the connection's turn ends soon.
constexpr int64_t kSendfileChunk = 1024 * 1024;

// The response's file part when its bytes go out with sendfile.
bool SentFromDescriptor(CSocketRequest& response) {
  return response.BodyFile() != nullptr && response.BodyFile()->GetMapping() == nullptr;
}

ssize_t SendFileBytes(int socket, CSocketRequest& response, int64_t from) {
  off_t offset = static_cast<off_t>(from);
  size_t count = static_cast<size_t>(std::min(response.BodyFileLength() - from, kSendfileChunk));
  ssize_t sent = sendfile(socket, response.BodyFile()->GetDescriptor(), &offset, count);
  // Nothing left to read before the announced end: the file shrank. A short answer would
  // corrupt every later response of the connection, so the caller closes it.
  if (sent == 0) errno = 0;
  return sent;
}

// The bytes of a mapped body the file still holds, up to the answer's length. A file cut since
// the head was made would lend the zeros of its mapping's last page, and fault past it.
int64_t MappedBytesHeld(CSocketRequest& response) {
  const int fd = response.BodyFile()->GetDescriptor();
  // A body in memory cannot shrink.
  if (fd < 0) return response.BodyFileLength();
  struct stat info {};
  if (fstat(fd, &info) != 0) return 0;
  return std::min<int64_t>(response.BodyFileLength(), info.st_size);
}

// A dropped request waits in its place only to close the connection when its turn comes.
bool IsFinished(const CSocketConnection::Slot& slot) {
  return slot.state == CSocketConnection::State::kFinished && !slot.request->IsDropped();
}

}  // namespace

ssize_t SendFront(CSocketConnection& connection) {
  auto& pending = connection.pending;
  CSocketRequest& first = *pending.front().request;
  const int64_t firstHead = first.Response().GetLength();
  if (connection.sentOfFirst >= firstHead && SentFromDescriptor(first)) {
    return SendFileBytes(connection.socket, first, connection.sentOfFirst - firstHead);
  }
  iovec parts[kPartsPerSend];
  int count = 0;
  bool fileFollows = false;
  bool fileCut = false;
  int64_t skip = connection.sentOfFirst;
  for (size_t i = 0; i < pending.size() && IsFinished(pending[i]) && count + 2 <= kPartsPerSend; ++i) {
    CSocketRequest& response = *pending[i].request;
    CSocketBuffer& head = response.Response();
    if (skip < head.GetLength()) {
      parts[count++] = {head.GetData() + skip, static_cast<size_t>(head.GetLength() - skip)};
      skip = 0;
    } else {
      skip -= head.GetLength();
    }
    if (response.BodyFile() != nullptr) {
      if (SentFromDescriptor(response)) {
        fileFollows = true;
        break;
      }
      // Only what the file still holds goes out, and nothing after it: the connection ends
      // there, as when sendfile meets a file cut short. The mapping is handed to the kernel
      // only, never read here.
      const int64_t held = MappedBytesHeld(response);
      if (skip < held) {
        parts[count++] = {const_cast<char*>(response.BodyFile()->GetMapping()) + skip,
                          static_cast<size_t>(held - skip)};
      }
      if (held < response.BodyFileLength()) {
        fileCut = true;
        break;
      }
      skip = 0;
    }
    // Nothing after the connection's last answer goes out.
    if (response.ClosesAfter()) break;
  }
  if (count == 0 && fileCut) {
    errno = 0;
    return 0;
  }
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = static_cast<size_t>(count);
  // The file's first bytes join the headers in one packet.
  return sendmsg(connection.socket, &message, MSG_NOSIGNAL | (fileFollows ? MSG_MORE : 0));
}

bool AdvanceSent(CSocketConnection& connection, size_t n, RequestPool* pool) {
  auto& pending = connection.pending;
  int64_t left = static_cast<int64_t>(n);
  while (!pending.empty() && IsFinished(pending.front())) {
    CSocketRequest* front = pending.front().request;
    const int64_t rest = front->ResponseLength() - connection.sentOfFirst;
    if (left < rest) {
      connection.sentOfFirst += left;
      return false;
    }
    left -= rest;
    const bool last = front->ClosesAfter();
    pending.pop_front();
    if (pool != nullptr) {
      pool->Give(front);
    } else {
      delete front;
    }
    connection.sentOfFirst = 0;
    if (last) return true;
  }
  return false;
}
