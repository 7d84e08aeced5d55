// The studio's log object.
#include "studio/model/studio_log.h"

#include "common/member_table.h"
#include "common/value_conversions.h"

namespace {

template <const char* Prefix>
_vm_data* LogLines(Script_Log& self, _vm_data* out, int32_t argc, _vm_data* argv) {
  // Texts are made before the lock is taken, so a script object's text form
  // never runs inside it.
  std::vector<sstring> texts;
  // A negative argc reserves nothing, and the loop below then adds nothing.
  texts.reserve(argc > 0 ? argc : 0);
  for (int32_t i = 0; i < argc; ++i) texts.push_back(ValueText(argv[i]));
  self.Append(Prefix, texts);
  *out = VmInt(1);
  return out;
}

constexpr char kError[] = "<error> ";
constexpr char kInfor[] = "<infor> ";
constexpr char kWarning[] = "<warning> ";

constexpr auto kMethods = MakeMembers<MembersOf<Script_Log>::Method>({
    {"Error", MemberUse::kAnyObject, LogLines<kError>},
    {"Infor", MemberUse::kAnyObject, LogLines<kInfor>},
    {"Warning", MemberUse::kAnyObject, LogLines<kWarning>},
});

}  // namespace

_vm_data* Script_Log::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  // A name missing from the table falls through to the base class's Call.
  if (auto* method = kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  return IScriptObjectImpl::Call(out, name, argc, argv);
}

void Script_Log::Append(const char* prefix, const std::vector<sstring>& texts) {
  xcslock hold(&lock_);
  // Holding the lock for the whole loop keeps one call's lines together; each line is the prefix,
  // for example "<error> ", followed by the text.
  for (const sstring& text : texts) queue_.push_back(sstring::ConcatHolder(prefix, text));
}

std::vector<sstring> Script_Log::Drain() {
  xcslock hold(&lock_);
  // Copying and clearing under a single lock means a line appended meanwhile lands in this batch
  // or in the next one, and is never lost.
  std::vector<sstring> lines(queue_.begin(), queue_.end());
  queue_.clear();
  return lines;
}
