// Script values written as JSON text in jsoncpp's StyledWriter layout, directly:
// a tree of Json::Value built first cost ten times the writing.
#include "libs/base/json_conversion.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_stop.h"
#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "common/vm_data.h"
#include "libs/base/json_text.h"
#include "libs/base/recursion_guard.h"
#include "platform/codepage.h"

namespace {

// Far deeper than any data a page writes out, far shallower than the stack allows.
constexpr size_t kMaxJsonDepth = 1000;

// The layout: three spaces a level; an array of fewer than 25 plain values (empty
// arrays and objects count as plain) stays on one line while that line is shorter
// than 74 columns.
constexpr size_t kIndentSize = 3;
constexpr size_t kRightMargin = 74;
constexpr int32_t kLongArray = (kRightMargin + 2) / 3;

class JsonWriter {
 public:
  JsonText& Text() { return out_; }

  // Reads and writes a value at its nesting level, its elements first to last
  // and each whole before the next is read, so failures come in reading order.
  void Write(const _vm_data& v, size_t level, class ShortArray* parent);

  void NewLine(size_t level) {
    out_.Append('\n');
    out_.AppendSpaces(level * kIndentSize);
  }

 private:
  void WriteCollection(IScriptCollection* collection, size_t level, ShortArray* parent);
  void WriteMembers(IScriptObject* object, size_t level, ShortArray* parent);

  JsonText out_;
};

// An array short enough for one line, written as one line until an element
// turns out to be a container with elements or the line grows too long. Only
// plain values precede that point, so rewriting them costs little.
class ShortArray {
 public:
  ShortArray(JsonWriter& writer, size_t level) : writer_(writer), level_(level), start_(writer.Text().Size()) {
    writer_.Text().Append("[ ");
  }

  void BeginElement() {
    if (count_ == 0) {
      Mark();
      return;
    }
    if (multiline_) {
      writer_.Text().Append(',');
      writer_.NewLine(level_ + 1);
    } else {
      writer_.Text().Append(", ");
    }
    Mark();
  }
  // The element about to be written has elements of its own.
  void ContainerAhead() {
    if (!multiline_) BreakLines(true);
  }
  void End() {
    JsonText& out = writer_.Text();
    // "[ " + elements joined by ", " + " ]" is the line jsoncpp measures.
    if (!multiline_ && out.Size() - start_ + 2 >= kRightMargin) BreakLines(false);
    if (multiline_) {
      writer_.NewLine(level_);
      out.Append(']');
    } else {
      out.Append(" ]");
    }
  }

 private:
  void Mark() {
    if (!multiline_) begins_[count_] = writer_.Text().Size();
    ++count_;
  }
  // Lays the elements written so far one per line; with pending, the element
  // just begun gets its line too.
  void BreakLines(bool pending) {
    JsonText& out = writer_.Text();
    const size_t done = pending ? count_ - 1 : count_;
    std::array<std::string, kLongArray> elements;
    for (size_t i = 0; i < done; ++i) {
      const size_t end = i + 1 < done || pending ? begins_[i + 1] - 2 : out.Size();
      elements[i] = out.View(begins_[i]).substr(0, end - begins_[i]);
    }
    out.Truncate(start_);
    out.Append('[');
    for (size_t i = 0; i < count_; ++i) {
      if (i) out.Append(',');
      writer_.NewLine(level_ + 1);
      if (i < done) out.Append(elements[i]);
    }
    multiline_ = true;
  }

  JsonWriter& writer_;
  size_t level_;
  size_t start_;
  size_t count_ = 0;
  bool multiline_ = false;
  std::array<size_t, kLongArray> begins_{};
};

void JsonWriter::Write(const _vm_data& v, size_t level, ShortArray* parent) {
  // Every element and member comes here: the walk of a large structure stops for the run.
  run_stop::Turn();
  if (parent) parent->BeginElement();
  // A string is its own text form, read in place.
  if (v.type == VT_STRING) return AppendJsonString(out_, TextOf(v.s));
  if (v.type != VT_OBJECT || !v.o) return AppendJsonString(out_, ValueText(v).View());
  RecursionGuard guard(FormWalk::kJson, v.o);
  if (!guard.Entered()) ThrowError("ConvertToJson: cyclic reference");
  if (guard.Depth() > kMaxJsonDepth) ThrowError("ConvertToJson: nesting too deep");
  if (IScriptCollection* items = ContractOf<IScriptCollection>(v.o)) return WriteCollection(items, level, parent);
  WriteMembers(v.o, level, parent);
}

void JsonWriter::WriteCollection(IScriptCollection* collection, size_t level, ShortArray* parent) {
  const int32_t count = collection->GetCount();
  if (count <= 0) {
    out_.Append("[]");
    return;
  }
  if (parent) parent->ContainerAhead();
  const auto element = [&](int32_t i, ShortArray* shortArray) {
    _vm_data slot = VmNull();
    VmDataImpl held(*collection->GetArrayProp(&slot, VmInt(i)));
    Write(held, level + 1, shortArray);
  };
  if (count < kLongArray) {
    ShortArray array(*this, level);
    for (int32_t i = 0; i < count; ++i) element(i, &array);
    array.End();
    return;
  }
  std::string separator = ",\n";
  separator.append((level + 1) * kIndentSize, ' ');
  const std::string_view between = separator;
  out_.Append('[');
  for (int32_t i = 0; i < count; ++i) {
    out_.Append(i ? between : between.substr(1));
    element(i, nullptr);
  }
  NewLine(level);
  out_.Append(']');
}

void JsonWriter::WriteMembers(IScriptObject* object, size_t level, ShortArray* parent) {
  const int32_t count = object->GetMemberVarCount();
  if (count <= 0) {
    out_.Append("{}");
    return;
  }
  if (parent) parent->ContainerAhead();
  // Written in reading order, then ordered as jsoncpp's map orders them: by the
  // bytes of the UTF-8 names, a repeated name keeping its last value.
  struct Member {
    std::string name;
    size_t begin;
    size_t end;
  };
  std::vector<Member> members;
  members.reserve(static_cast<size_t>(count));
  out_.Append('{');
  for (int32_t i = 0; i < count; ++i) {
    sstring name;
    name.AssignPointer(object->GetMemberVar(i));
    _vm_data slot = VmNull();
    VmDataImpl held(*object->GetProp(&slot, name.c_str()));
    if (i) out_.Append(',');
    Member member{platform::AnsiToUtf8(name.View()), out_.Size(), 0};
    NewLine(level + 1);
    AppendJsonUtf8String(out_, member.name);
    out_.Append(" : ");
    Write(held, level + 1, nullptr);
    member.end = out_.Size();
    members.push_back(std::move(member));
  }
  const bool ordered = std::adjacent_find(members.begin(), members.end(), [](const Member& a, const Member& b) {
                         return !(a.name < b.name);
                       }) == members.end();
  if (!ordered) {
    const size_t first = members.front().begin;
    const std::string written(out_.View(first));
    out_.Truncate(first);
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    for (size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].name == members[i].name) continue;
      if (out_.Size() > first) out_.Append(',');
      out_.Append(std::string_view(written).substr(members[i].begin - first, members[i].end - members[i].begin));
    }
  }
  NewLine(level);
  out_.Append('}');
}

}  // namespace

sstring ConvertToJson(const _vm_data& value) {
  JsonWriter writer;
  writer.Write(value, 0, nullptr);
  writer.Text().Append('\n');
  // Every character past ASCII is written as an escape, so the text needs no conversion back.
  return sstring::FromView(writer.Text().View());
}
