// Typed property values and the property nodes of designer controls.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "common/counted.h"
#include "common/objarray.h"
#include "common/sconfig.h"
#include "common/sstring.h"

class VPropValue {
 public:
  enum Kind : int32_t {
    kInt = 0,
    kBool = 1,
    kString = 2,
    kText = 3,
    kCombo = 4,
    kColor = 5,
    kCollection = 6,
  };

  VPropValue() = default;
  virtual ~VPropValue() = default;

  static int32_t KindFromName(const sstring& name);
  static const char* KindName(int32_t kind);

  int32_t GetKind() const { return kind_; }
  int32_t GetNumber() const { return number_; }
  const sstring& GetTextValue() const { return text_; }
  const std::vector<sstring>& GetItems() const { return items_; }

  // The text form; numbers and collections are kept in a cache the result refers to.
  const sstring& ToString() const;
  int32_t ToInt() const;

  // Each sets the kind and one field; the other fields stay.
  void SetString(const sstring& text) { Set(kString, text); }
  void SetText(const sstring& text) { Set(kText, text); }
  void SetCombo(const sstring& text) { Set(kCombo, text); }
  void SetInt(int32_t number) { SetNumber(kInt, number); }
  void SetBool(bool on) { SetNumber(kBool, on ? 1 : 0); }
  void SetColor(int32_t number) { SetNumber(kColor, number); }
  void SetCollection() { kind_ = kCollection; }

 private:
  void Set(int32_t kind, const sstring& text) {
    kind_ = kind;
    text_ = text;
  }
  void SetNumber(int32_t kind, int32_t number) {
    kind_ = kind;
    number_ = number;
  }

  int32_t kind_ = kString;
  int32_t number_ = 0;
  sstring text_;
  std::vector<sstring> items_;
  mutable sstring cachedText_;
};

class VControlProp;
xobject<VControlProp> ResolvePropPath(xobjarray<VControlProp>& list, const sstring& path);

class VControlProp : public xobject_base {
 public:
  using Choices = std::map<sstring, sstring, SConfig::SBody::KeyLess>;

  VControlProp() = default;
  explicit VControlProp(const sstring& name) : name_(name) {}
  ~VControlProp() override = default;

  virtual bool HasChild(const sstring& name) const;

  const sstring& GetName() const { return name_; }
  void SetName(const sstring& name) { name_ = name; }
  const sstring& GetDisplayName() const { return displayName_; }
  void SetDisplayName(const sstring& text) { displayName_ = text; }
  sstring GetDesc() const { return desc_; }
  void SetDesc(const sstring& text) { desc_ = text; }
  bool CanEdit() const { return canEdit_; }
  void SetCanEdit(bool on) { canEdit_ = on; }
  Choices& GetChoices() { return choices_; }
  const Choices& GetChoices() const { return choices_; }
  VPropValue& Value() { return value_; }
  const VPropValue& Value() const { return value_; }

  int32_t GetInt() const { return value_.ToInt(); }
  bool GetBool() const { return GetInt() != 0; }
  const sstring& GetString() const { return value_.ToString(); }
  void SetString(const sstring& text) { value_.SetString(text); }
  void SetText(const sstring& text) { value_.SetText(text); }
  void SetCombo(const sstring& text) { value_.SetCombo(text); }
  void SetInt(int32_t number) { value_.SetInt(number); }

  int32_t GetChildCount() const { return children_.GetCount(); }
  xobject<VControlProp> GetChildAt(int32_t index) const { return children_[index]; }
  void AppendChild(VControlProp* child) { children_.Append(child); }
  void ClearChildren() { children_.SetSize(0); }
  // The first child of that name; null when none.
  VControlProp* FindChild(const sstring& name) const;
  // The property at a path "a/b" below this one; a missing name is made in place
  // (an empty string value), so a later write through the same path is kept.
  xobject<VControlProp> FindOrCreate(const sstring& path);

  // The property body of the .ui format, and the reverse.
  xobject<SConfig::SBody> Save() const;
  // Throws EString when the properties nest deeper than a document may.
  void Load(const SConfig::SBody& body) { LoadAt(body, 0); }

 private:
  friend xobject<VControlProp> ResolvePropPath(xobjarray<VControlProp>& list, const sstring& path);
  void LoadAt(const SConfig::SBody& body, int32_t depth);

  bool canEdit_ = true;
  Choices choices_;
  VPropValue value_;
  sstring name_;
  xobjarray<VControlProp> children_;
  sstring displayName_;
  sstring desc_;
};

// The first property of the list named like the path's head, made and appended
// when missing, then the rest of the path below it.
xobject<VControlProp> ResolvePropPath(xobjarray<VControlProp>& list, const sstring& path);
