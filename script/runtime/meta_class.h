// A script class: its member variables and methods, public and private apart.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "common/sstring.h"
#include "script/runtime/block_shelf.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/name_index.h"
#include "script/runtime/object_plan.h"
#include "script/runtime/meta_var.h"
#include "script/runtime/method_table.h"
#include "script/runtime/text_less.h"

class CMetaModule;

class CMetaClass final : public CMetaObject {
 public:
  using VarMap = std::map<sstring, std::unique_ptr<CMetaVar>, TextLess>;
  using MethodMap = std::map<sstring, std::unique_ptr<CMetaFunction>, TextLess>;

  ~CMetaClass() override;
  int32_t GetMetaType() const override { return MT_CLASS; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Classes run through their instances.
  NodeValue Execute(CScriptContext&) const override { return NullValue(); }

  // This class alone; walking the class levels is the instance's business.
  const CMetaFunction* FindPublicMethod(const sstring& name) const { return Find(publicMethods_, name.c_str()); }
  const CMetaFunction* FindPrivateMethod(const sstring& name) const { return Find(privateMethods_, name.c_str()); }
  // The same by plain text, so a call by name builds no counted string.
  const CMetaFunction* FindPublicMethod(const char* name) const { return Find(publicMethods_, name); }
  const CMetaFunction* FindPrivateMethod(const char* name) const { return Find(privateMethods_, name); }
  // The same by a name number of module, the class's own module.
  const CMetaFunction* FindPublicMethod(int32_t name, const CMetaModule& module) const;
  const CMetaFunction* FindPrivateMethod(int32_t name, const CMetaModule& module) const;

  // The deepest chain whose instances are planned and tabled at the link.
  static constexpr int32_t kLinkedLevels = 32;

  // Works out this class's own level of plans (LevelPart), before Link; a module's Link
  // counts the levels of every class's chain in between.
  void LinkPart(const CMetaModule& module);
  // Works out the method and member tables of an instance of this class made by a run
  // of module (its levels follow the parents as module names them); done by the module's
  // Link, before the module is shared.
  void Link(const CMetaModule& module);
  // The method of a call on such an instance at its own level (a chain of levels
  // levels): the entry of the table, or null when the table cannot tell and the
  // levels are to be searched.
  const MethodTable::Entry* LinkedMethod(int32_t name, const CMetaModule* module, int32_t levels) const {
    if (!LinkedFor(module, levels) || name < 0) return nullptr;
    return linkedMethods_.Find(name);
  }
  // The same for a member read or stored from level 0 on: its level and its place
  // there when nothing of the instance has gone yet.
  const MemberTable::Entry* LinkedMember(int32_t name, const CMetaModule* module, int32_t levels) const {
    if (!LinkedFor(module, levels) || name < 0) return nullptr;
    return linkedMembers_.Find(name);
  }
  // The same for the lowering of a method of this class, which reaches members of
  // `this` at places that hold whenever the instance is of exactly this class.
  const MemberTable::Entry* LinkedMember(int32_t name, const CMetaModule* module) const {
    return LinkedMember(name, module, linkedLevels_);
  }
  // True when an instance made by a run of module with levels levels finds its
  // methods and members in this class's tables.
  bool LinkedFor(const CMetaModule* module, int32_t levels) const {
    return linkedModule_.load(std::memory_order_acquire) == module && levels == linkedLevels_;
  }
  // How instances of this class made by runs of module are built, when the class's
  // tables describe them; else null.
  const ObjectPlan* PlanFor(const CMetaModule* module) const {
    return linkedModule_.load(std::memory_order_acquire) == module ? &plan_ : nullptr;
  }
  // The same for the lowering, which adds the initialisers' operations.
  ObjectPlan& LinkedPlan() { return plan_; }
  // This class's own level of plans for instances made by runs of module, when the
  // class is unchanged since module linked it; else null.
  const LevelPart* PartFor(const CMetaModule* module) const {
    return partModule_.load(std::memory_order_acquire) == module ? &part_ : nullptr;
  }
  LevelPart& LinkedPart() { return part_; }
  // The rooms of instances' blocks given back, kept for the next instances of the class
  // made on any thread (ObjectBody), so that making one seldom takes an allocation.
  BlockShelf& Shelf() const { return shelf_; }
  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  // -1 or an empty name when there is no parent.
  int32_t GetParent() const { return parent_; }
  void SetParent(int32_t parent) { parent_ = parent; }

  // Entering a member under a name already held replaces the earlier node.
  VarMap& PublicVars() {
    Unlink();
    return publicVars_;
  }
  VarMap& PrivateVars() {
    Unlink();
    return privateVars_;
  }
  MethodMap& PublicMethods() {
    publicIndex_.MarkStale();
    Unlink();
    return publicMethods_;
  }
  MethodMap& PrivateMethods() {
    privateIndex_.MarkStale();
    Unlink();
    return privateMethods_;
  }
  const VarMap& PublicVars() const { return publicVars_; }
  const VarMap& PrivateVars() const { return privateVars_; }
  const MethodMap& PublicMethods() const { return publicMethods_; }
  const MethodMap& PrivateMethods() const { return privateMethods_; }

 private:
  void Unlink() {
    linkedModule_.store(nullptr);
    partModule_.store(nullptr);
  }
  static const CMetaFunction* Find(const MethodMap& methods, const char* name) {
    auto found = methods.find(name);
    return found == methods.end() ? nullptr : found->second.get();
  }

  int32_t name_ = -1;
  int32_t parent_ = -1;
  VarMap publicVars_;
  VarMap privateVars_;
  MethodMap publicMethods_;
  MethodMap privateMethods_;
  NameIndex<CMetaFunction> publicIndex_;
  NameIndex<CMetaFunction> privateIndex_;
  std::atomic<const CMetaModule*> linkedModule_{nullptr};
  int32_t linkedLevels_ = 0;
  MethodTable linkedMethods_;
  MemberTable linkedMembers_;
  ObjectPlan plan_;
  std::atomic<const CMetaModule*> partModule_{nullptr};
  LevelPart part_;
  mutable BlockShelf shelf_;
};
