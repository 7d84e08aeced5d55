// "uicontrol": the script object through which the page template reads a .ui
// document. The registered instance holds the document being generated; the
// wrappers it hands out hold one control each and enumerate its children.
#pragma once

#include <cstdint>

#include "common/counted.h"
#include "common/script_object_impl.h"
#include "common/contracts/vybase.h"
#include "studio/model/control.h"

class CUIDoc;
class ScriptHost;

class uicontrol : public IScriptEnumableImpl {
 public:
  explicit uicontrol(ScriptHost* host, const xobject<VControlBase>& control = {})
      : host_(host), control_(control) {}
  ~uicontrol() override;

  const char* GetTypeName() override { return "UIControl"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  _vm_data* Iterator(_vm_data* out) override;
  _vm_data* NextIterator(_vm_data* out, _vm_data iterator) override;
  _vm_data* Each(_vm_data* out, _vm_data iterator) override;
  bool IsEnd(_vm_data iterator) override;

  void SetDocument(CUIDoc* document) { document_ = document; }
  CUIDoc* GetDocument() const { return document_; }
  const xobject<VControlBase>& GetControl() const { return control_; }

  // The page address of the bound document: "/forms/a.aspx".
  sstring PageURL() const;
  // A copy of the bound document's form wrapped for the script; null when there
  // is none or the copy is no "Form".
  _vm_data* LoadForm(_vm_data* out) const;
  _vm_data* LoadControlByFile(_vm_data* out, const sstring& file) const;
  _vm_data* Wrap(_vm_data* out, const xobject<VControlBase>& control) const;
  IArray* Children();
  int32_t ChildCount();

 private:
  ScriptHost* host_;
  CUIDoc* document_ = nullptr;
  xobject<VControlBase> control_;
  IArray* children_ = nullptr;
};

// A detached copy of a form through its .ui text; empty when the copy is no "Form".
xobject<VControlBase> CopyForm(const xobject<VControlBase>& form);
