// An ordered map of texts: keys unique, byte for byte, in the order of CompareText.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/contracts/vyhttp.h"
#include "common/sstring.h"

class CHttpKeyValue : public vyhttp_key_value {
 public:
  CHttpKeyValue() = default;
  ~CHttpKeyValue() override = default;
  CHttpKeyValue(const CHttpKeyValue&) = delete;
  CHttpKeyValue& operator=(const CHttpKeyValue&) = delete;

  int32_t GetCount() override { return static_cast<int32_t>(entries_.size()); }
  const char* GetKey(int32_t index) override;
  const char* GetValue(int32_t index) override;
  const char* Get(const char* name) override;
  void Set(const char* name, const char* value) override;
  void Remove(const char* name) override;
  void Clear() override { entries_.clear(); }

 private:
  using Entry = std::pair<sstring, sstring>;
  // The first entry whose key does not sort before the name.
  std::vector<Entry>::iterator LowerBound(const char* name);

  // Sorted by key; few entries, read by index.
  std::vector<Entry> entries_;
};
