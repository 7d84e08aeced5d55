// Control definitions ("*.ctld" in the folder "Controls" beside the program) and
// the making of controls and properties from them.
#pragma once

#include <cstdint>

#include "common/counted.h"
#include "common/sconfig.h"
#include "common/sstring.h"
#include "studio/model/control.h"

// Holds the loaded definition bodies, in load order, for the whole run.
class ControlDefinitions : public xobject_base {
 public:
  ControlDefinitions() = default;
  ~ControlDefinitions() override = default;

  // The program's folder followed by "Controls/".
  static sstring DefaultFolder();
  // Loads every "*.ctld" file of the folder in byte order of the path; names
  // starting with "." are skipped as hidden. Files that cannot be read or hold no
  // body are skipped.
  void LoadFolder(const sstring& folder);
  // Keeps the file's first body; false when the file gave none.
  bool LoadDefinition(const sstring& path);
  void AddDefinition(const xobject<SConfig::SBody>& body) { bodies_.Append(body.get()); }

  // The first body whose "type" is exactly the text; empty when none.
  xobject<SConfig::SBody> FindDefinition(const sstring& type) const;
  int32_t GetCount() const { return bodies_.GetCount(); }
  xobject<SConfig::SBody> GetAt(int32_t index) const { return bodies_[index]; }

 private:
  xobjarray<SConfig::SBody> bodies_;
};

// Properties nested kMaxUiNesting deep or more are left out.
xobject<VControlProp> LoadPropDefinition(const SConfig::SBody& definition, int32_t depth = 0);
xobject<VControlBase> CreateControlFromDefinition(const SConfig::SBody& definition);
// Appends to existing what the definition property declares below it and it lacks.
void MergePropDefinition(const VControlProp& definition, VControlProp& existing);
