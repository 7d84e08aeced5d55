// The "uicontrol" script object: the document's form and its controls as the
// page template walks them.
#include "studio/model/ui_control_object.h"

#include "common/member_table.h"
#include "common/value_rules.h"
#include "studio/model/control_definitions.h"
#include "studio/model/estring.h"
#include "studio/model/paths.h"
#include "studio/model/project.h"
#include "studio/model/script_host.h"
#include "studio/model/ui_doc.h"
#include "studio/model/ui_format.h"

namespace {

constexpr char kNullControl[] = "null uicontrol";

// The folder that "URL" and "LoadControlByFile" are relative to: the open
// project's, else that of the document being generated.
sstring BaseFolder(const ScriptHost* host, const CUIDoc* document) {
  // An open project's folder wins over any document's.
  if (host && host->project) return FolderOf(host->project->GetPath());
  // With no document given, the host's registered uicontrol supplies one; wrappers made by Wrap
  // carry none and find their folder this way.
  if (!document && host && host->GetUIControl()) document = host->GetUIControl()->GetDocument();
  return document ? FolderOf(document->GetPath()) : sstring();
}

using Getter = MembersOf<uicontrol>::Getter;
using Method = MembersOf<uicontrol>::Method;

// Each member is marked kAnyObject or kCreatedOnly, and Reach is told whether the wrapper holds a
// control; names it yields nothing for go on to IScriptEnumableImpl. kCreatedOnly getters
// dereference the control.
constexpr auto kProps = MakeMembers<Getter>(
    {
        {"URL", MemberUse::kAnyObject,
         [](uicontrol& self, _vm_data* out) { return ReturnText(out, self.PageURL().c_str()); }},
        {"ChildCount", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out) {
           *out = VmInt(self.ChildCount());
           // Builds and caches the children array on first use.
           return out;
         }},
        {"Type", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out) { return ReturnText(out, self.GetControl()->GetType().c_str()); }},
        {"IsContainer", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out) {
           *out = VmInt(self.GetControl()->IsContainer() ? 1 : 0);
           return out;
         }},
        {"Parent", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out) { return self.Wrap(out, self.GetControl()->GetParent()); }},
        {"ParentSubmitArea", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out) {
           // Ancestors are searched nearest first; the first whose type is "SubmitArea" is
           // wrapped, else the answer is null.
           for (xobject<VControlBase> up = self.GetControl()->GetParent(); up; up = up->GetParent()) {
             if (up->GetType() == "SubmitArea") return self.Wrap(out, up);
           }
           return ReturnNull(out);
         }},
    },
    MemberUse::kCreatedOnly, kNullControl);

constexpr auto kMethods = MakeMembers<Method>(
    {
        {"LoadForm", MemberUse::kAnyObject,
         [](uicontrol& self, _vm_data* out, int32_t, _vm_data*) { return self.LoadForm(out); }},
        {"GetChild", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out, int32_t argc, _vm_data* argv) {
           const _vm_data& index = RequireArg(argc, argv);
           // The argument indexes the cached children array, so GetChild and enumeration hand out
           // the same wrappers.
           return self.Children()->GetArrayProp(out, index);
         }},
        {"FindChild", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out, int32_t argc, _vm_data* argv) {
           const sstring name = ValueText(RequireArg(argc, argv));
           const xobject<VControlBase>& control = self.GetControl();
           // Only direct children are searched, and the first with that name wins.
           for (int32_t i = 0; i < control->GetChildCount(); ++i) {
             xobject<VControlBase> child = control->GetChildAt(i);
             if (child->GetName() == name) return self.Wrap(out, child);
           }
           return ReturnNull(out);
         }},
        {"AsString", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out, int32_t argc, _vm_data* argv) {
           const sstring path = ValueText(RequireArg(argc, argv));
           return ReturnText(out, self.GetControl()->GetPropString(path).c_str());
         }},
        {"AsInt", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out, int32_t argc, _vm_data* argv) {
           const sstring path = ValueText(RequireArg(argc, argv));
           *out = VmInt(self.GetControl()->GetPropString(path).ToInt());
           return out;
         }},
        {"LoadControlByFile", MemberUse::kCreatedOnly,
         [](uicontrol& self, _vm_data* out, int32_t argc, _vm_data* argv) {
           return self.LoadControlByFile(out, ValueText(RequireArg(argc, argv)));
         }},
    },
    MemberUse::kCreatedOnly, kNullControl);

}  // namespace

xobject<VControlBase> CopyForm(const xobject<VControlBase>& form) {
  if (!form) return {};
  // The copy passes through the saved text and is loaded back, so it shares no control with the
  // source form.
  xobject<SConfig::SBody> body = form->Save();
  if (!body) return {};
  SConfig config;
  config.Parse(body->ToText().c_str());
  xobject<SConfig::SBody> root = config.GetRoot();
  if (!root) return {};
  // One empty definitions set, made on first use and shared by every copy.
  static const xobject<ControlDefinitions> none(new ControlDefinitions);
  xobject<VControlBase> copy;
  try {
    copy = LoadControl(root, *none);
  } catch (const EString&) {
    return {};
  }
  if (!copy || copy->GetType() != "Form") return {};
  return copy;
}

uicontrol::~uicontrol() {
  // Drops the reference Children took when it built the array.
  if (children_) children_->Release();
}

_vm_data* uicontrol::GetProp(_vm_data* out, const char* name) {
  if (!name) return IScriptEnumableImpl::GetProp(out, name);
  if (auto* getter = kProps.Reach(name, control_.get() != nullptr)) return (*getter)(*this, out);
  return IScriptEnumableImpl::GetProp(out, name);
}

_vm_data* uicontrol::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = kMethods.Reach(name, control_.get() != nullptr)) return (*method)(*this, out, argc, argv);
  return IScriptEnumableImpl::Call(out, name, argc, argv);
}

sstring uicontrol::PageURL() const {
  if (!document_) return sstring();
  const sstring folder = BaseFolder(host_, document_);
  sstring url = WithoutExtension(PathRelativeToFolderOf(sstring::ConcatCStr(folder, "x"), document_->GetPath()));
  if (url.c_str()[0] != '/') url = sstring::ConcatHolder("/", url);
  return url.AppendText(".aspx");
}

_vm_data* uicontrol::Wrap(_vm_data* out, const xobject<VControlBase>& control) const {
  if (!control) return ReturnNull(out);
  *out = VmObject(new uicontrol(host_, control));
  return out;
}

_vm_data* uicontrol::LoadForm(_vm_data* out) const {
  // A copy is handed out, so the script cannot change the document's own form.
  return Wrap(out, document_ ? CopyForm(document_->GetForm()) : nullptr);
}

_vm_data* uicontrol::LoadControlByFile(_vm_data* out, const sstring& file) const {
  sstring folder = BaseFolder(host_, document_);
  if (folder.empty()) folder = "/";
  // The argument is written like "/forms/b.ui", below the folder.
  const sstring relative = NormalizeSlashes(file);
  // The folder loses its last character before the argument is joined. Example: an empty folder
  // becomes "/", dropping it leaves "", and "forms/b.ui" becomes "/forms/b.ui".
  const sstring path = sstring::Concat(sstring::Left(folder.c_str(), folder.GetLength() - 1),
                                       IsAbsolutePath(relative) ? relative : sstring::ConcatHolder("/", relative));
  xobject<VControlBase> found;
  // An open document wins over the file, so the template sees a copy of its form as currently
  // edited.
  if (host_ && host_->findOpenDocument) {
    xobject<CUIDoc> open = host_->findOpenDocument(path);
    if (open && open->GetForm()) found = CopyForm(open->GetForm());
  }
  if (!found) {
    // Otherwise a new document, with the current document's definitions, reads the file, and its
    // form is used as loaded.
    xobject<CUIDoc> loaded(new CUIDoc(document_ ? document_->GetDefinitions() : xobject<ControlDefinitions>()));
    try {
      loaded->Load(path);
      found = loaded->GetForm();
    } catch (const EString&) {
      // Reported below with the argument as the template gave it.
    }
  }
  if (!found) ThrowError(sstring::ConcatHolder("用户控件引用的文件不能正常打开:", file).c_str());
  return Wrap(out, found);
}

IArray* uicontrol::Children() {
  if (children_) return children_;
  vybase* base = host_ ? host_->GetBase() : nullptr;
  // Without a host or its base no array can be made, and enumeration fails here.
  if (!base) ThrowError("vybase.dll not loaded");
  IArray* made = base->CreateArray();
  made->AddRef();
  // Cached before filling; the AddRef above is released in the destructor.
  children_ = made;
  for (int32_t i = 0; i < control_->GetChildCount(); ++i) {
    // The array takes the first reference of each new wrapper.
    made->Add(VmObject(new uicontrol(host_, control_->GetChildAt(i))));
  }
  return children_;
}

int32_t uicontrol::ChildCount() { return Children()->GetCount(); }

_vm_data* uicontrol::Iterator(_vm_data* out) {
  *out = VmInt(0);
  return out;
}

_vm_data* uicontrol::NextIterator(_vm_data* out, _vm_data iterator) {
  *out = VmInt(ValueToInt(iterator) + 1);
  return out;
}

_vm_data* uicontrol::Each(_vm_data* out, _vm_data iterator) {
  IArray* children = Children();
  const int32_t index = ValueToInt(iterator);
  if (index < 0 || index >= children->GetCount()) ThrowErrorCode(2, "out of bound");
  return children->GetArrayProp(out, VmInt(index));
}

bool uicontrol::IsEnd(_vm_data iterator) { return ValueToInt(iterator) >= Children()->GetCount(); }
