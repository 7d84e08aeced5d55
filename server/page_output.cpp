#include "server/page_output.h"

#include <algorithm>
#include <climits>

#include "common/script_exception.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kMarkLength = 3;
// The body's one block cannot be larger.
constexpr int64_t kLargestBody = INT32_MAX - 8192;

}  // namespace

PageOutput::PageOutput(vyhttp_buffer* body, bool head, PageMemoryMeter* meter)
    : body_(body), head_(head), meter_(meter), utf8_(&PageOutput::Put, this) {}

void PageOutput::Begin(size_t length) {
  if (head_) return;
  left_ = length;
  page_memory::Checked checked(meter_);
  // Room for the text as it is: all of it when it is ASCII, as most pages are.
  const int64_t want = int64_t{body_->GetLength()} + int64_t{kMarkLength} + static_cast<int64_t>(length);
  if (want > kLargestBody) ThrowError("out of memory");
  page_memory::CheckRoom(static_cast<size_t>(want - reserved_));
  if (body_->Reserve(static_cast<int32_t>(want)) != 0) ThrowError("out of memory");
  reserved_ = want;
  body_->Append(kByteOrderMark, kMarkLength);
}

void PageOutput::Write(const char* bytes, size_t length) {
  if (head_) return;
  page_memory::Checked checked(meter_);
  utf8_.Write({bytes, length});
  left_ -= std::min(left_, length);
}

void PageOutput::End() {
  if (head_) return;
  page_memory::Checked checked(meter_);
  utf8_.Finish();
}

void PageOutput::Put(void* self, const char* bytes, size_t length) {
  auto& output = *static_cast<PageOutput*>(self);
  output.MakeRoom(length);
  output.body_->Append(bytes, static_cast<int32_t>(length));
}

void PageOutput::MakeRoom(size_t length) {
  const int64_t have = body_->GetLength();
  if (have + static_cast<int64_t>(length) <= reserved_) return;
  // Text beyond ASCII grows: a character of two bytes takes three in UTF-8, so the rest is
  // reckoned at one and a half times its length, and the body grows once, not by steps.
  const int64_t rest = static_cast<int64_t>(left_) + static_cast<int64_t>(left_ / 2);
  const int64_t need = have + static_cast<int64_t>(length);
  if (need > kLargestBody) ThrowError("out of memory");
  const int64_t want = std::min(kLargestBody, need + rest);
  page_memory::CheckRoom(static_cast<size_t>(want - reserved_));
  if (body_->Reserve(static_cast<int32_t>(want)) != 0) ThrowError("out of memory");
  reserved_ = want;
}
