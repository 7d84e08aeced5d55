/*
 * Wraps a platform file descriptor behind an open call in the style of the system's file creation.
 * Open maps the access bits and the creation disposition onto platform::OpenFile. Every other
 * method does nothing and returns 0 while the handle is -1.
 */
#include "common/xfile.h"

#include <unistd.h>

#include "platform/file.h"

// The share mode is unnamed and never read.
bool XFile::Open(const char* name, uint32_t access, uint32_t, uint32_t disposition) {
  Close();
  platform::FileCreation creation;
  switch (disposition) {
    case kCreateAlways: creation = platform::FileCreation::kCreateAlways; break;
    case kOpenExisting: creation = platform::FileCreation::kOpenExisting; break;
    case kOpenAlways: creation = platform::FileCreation::kOpenAlways; break;
    // An unknown disposition fails after the old file has already been closed.
    default: return false;
  }
  handle_ = platform::OpenFile(name, (access & kGenericRead) != 0, (access & kGenericWrite) != 0,
                               creation);
  return handle_ != -1;
}

void XFile::Adopt(int descriptor) {
  Close();
  handle_ = descriptor;
}

uint32_t XFile::Read(void* buffer, uint32_t n) {
  if (!IsOpen()) return 0;
  const int64_t count = platform::ReadFile(handle_, buffer, n);
  // A negative count from the platform reads as 0.
  return count < 0 ? 0 : static_cast<uint32_t>(count);
}

uint32_t XFile::Write(const void* buffer, uint32_t n) {
  if (!IsOpen()) return 0;
  const int64_t count = platform::WriteFile(handle_, buffer, n);
  return count < 0 ? 0 : static_cast<uint32_t>(count);
}

uint32_t XFile::SeekToBegin() {
  if (!IsOpen()) return 0;
  platform::SeekFile(handle_, 0, SEEK_SET);
  // Always returns 0, the start, whether or not the seek worked.
  return 0;
}

uint32_t XFile::SeekToEnd() {
  if (!IsOpen()) return 0;
  const int64_t position = platform::SeekFile(handle_, 0, SEEK_END);
  // Positions past 4 GiB keep only their low 32 bits.
  return position < 0 ? 0 : static_cast<uint32_t>(position);
}

uint32_t XFile::GetSize() {
  if (!IsOpen()) return 0;
  const int64_t size = platform::GetFileSize(handle_);
  return size < 0 ? 0 : static_cast<uint32_t>(size);
}

void XFile::Close() {
  if (!IsOpen()) return;
  platform::CloseFile(handle_);
  handle_ = -1;
}
