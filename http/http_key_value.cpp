#include "http/http_key_value.h"

#include <algorithm>

std::vector<CHttpKeyValue::Entry>::iterator CHttpKeyValue::LowerBound(const char* name) {
  return std::lower_bound(entries_.begin(), entries_.end(), name,
                          [](const Entry& entry, const char* key) { return CompareText(entry.first.c_str(), key) < 0; });
}

const char* CHttpKeyValue::GetKey(int32_t index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].first.c_str();
}

const char* CHttpKeyValue::GetValue(int32_t index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].second.c_str();
}

const char* CHttpKeyValue::Get(const char* name) {
  if (name == nullptr || *name == 0) return nullptr;
  auto it = LowerBound(name);
  if (it == entries_.end() || CompareText(it->first.c_str(), name) != 0) return nullptr;
  return it->second.c_str();
}

void CHttpKeyValue::Set(const char* name, const char* value) {
  auto it = LowerBound(name);
  if (it != entries_.end() && CompareText(it->first.c_str(), name) == 0) {
    it->second = value;
    return;
  }
  entries_.emplace(it, sstring(name), sstring(value));
}

void CHttpKeyValue::Remove(const char* name) {
  if (name == nullptr || *name == 0) return;
  auto it = LowerBound(name);
  if (it != entries_.end() && CompareText(it->first.c_str(), name) == 0) entries_.erase(it);
}
